#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The app's whole understanding of Markdown, one paragraph at a time: what
// kind of block a paragraph is, where its block marker lies, and which inline
// runs (links, bold, italic, strikethrough) it holds. The parser changes no
// text and applies no style; live styling, list continuation, Ctrl-click on
// links and the export all read its results.
//
// Every range is {location, length} in UTF-16 code units, relative to the
// start of the parsed paragraph; callers add the paragraph's own start.
//
// All functions are pure and reentrant. The patterns are ICU regular
// expressions, so \w, \d and \s have ICU's Unicode meaning (see PatternScan).
namespace MarkdownRenderer {

struct Range {
    int location = 0;
    int length = 0;

    int end() const { return location + length; }
    bool operator==(const Range &) const = default;
};

struct InlineRun {
    // What a run is. A link carries its target exactly as written between
    // the parentheses; the other kinds carry nothing.
    struct Kind {
        enum Type { Link, Bold, Italic, Strikethrough };

        Type type = Bold;
        QString target; // Link only

        Kind() = default;
        Kind(Type t) : type(t) {} // NOLINT: lets `kind == InlineRun::Kind::Bold` read naturally
        static Kind link(const QString &target)
        {
            Kind k(Link);
            k.target = target;
            return k;
        }
        bool operator==(const Kind &) const = default;
    };

    Kind kind;
    Range content;        // the text between the markers (a link's text)
    QList<Range> markers; // always two pieces, in text order

    bool operator==(const InlineRun &) const = default;
};

struct ParsedParagraph {
    struct Block {
        enum Type { Heading, ListItem, Body };

        Type type = Body;
        int level = 0;        // Heading: 1 to 3
        bool ordered = false; // ListItem: true for a numbered item with a readable number

        Block() = default;
        Block(Type t) : type(t) {} // NOLINT
        static Block heading(int level)
        {
            Block b(Heading);
            b.level = level;
            return b;
        }
        static Block listItem(bool ordered)
        {
            Block b(ListItem);
            b.ordered = ordered;
            return b;
        }
        static Block body() { return Block(Body); }
        bool operator==(const Block &) const = default;
    };

    Block block;
    // Heading: the "#" run and the blanks after it. List item: indentation,
    // bullet or number with ".", and the blanks after it. Body: none.
    std::optional<Range> blockMarker;
    // Sorted by content.location, never overlapping. ("inline" itself is a
    // C++ keyword.)
    QList<InlineRun> inlineRuns;

    bool operator==(const ParsedParagraph &) const = default;
};

struct ListMarker {
    Range range;               // indentation, bullet or number with ".", blanks after it
    QString token;             // "-", "*" or "+"; "-" for an ordered item
    Range tokenRange;          // the bullet alone, or the digits with their "."
    std::optional<int> number; // ordered items whose digits are ASCII
    QString indent;            // leading spaces and tabs, possibly empty

    bool operator==(const ListMarker &) const = default;
};

// The eight patterns, in the order the parser uses them.
enum class Pattern { Heading, UnstyledLine, CodeSpan, ListItem, Link, Bold, Strikethrough, Italic };
QString patternText(Pattern pattern);

// One paragraph (it may end with its line terminator). Never fails.
ParsedParagraph parseParagraph(const QString &paragraph);
// The list marker at the start of the paragraph, or none.
std::optional<ListMarker> listMarker(const QString &paragraph);
// The one rule for which link targets count as links: a target without a
// scheme gains "https://"; only http, https and mailto (any case) pass.
std::optional<QUrl> linkURL(const QString &target);

} // namespace MarkdownRenderer
