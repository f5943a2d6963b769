#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// The Unicode text rules shared by note titles and readable file names.
// Character classes are Unicode properties as ICU reports them; lengths are
// counted in user-perceived characters (grapheme clusters), so "\r\n", an
// emoji sequence or a letter with its combining marks each count as one.
class NoteText
{
public:
    // Space characters: general category Zs plus horizontal tab.
    static bool isSpace(char32_t c);
    // White space and line breaks: general category Z plus U+000A..U+000D and U+0085.
    static bool isWhitespaceOrNewline(char32_t c);
    // The White_Space property (used to split words).
    static bool hasWhiteSpaceProperty(char32_t c);
    // Any Unicode numeric type (decimal, digit or numeric).
    static bool isNumber(char32_t c);

    // Removes scalars matching `drop` from both ends.
    static QString trimmed(QStringView text, const std::function<bool(char32_t)> &drop);

    // The first line: the text cut at line feeds ("\r\n" is one character and
    // does not cut), empty pieces dropped, and the first piece that holds
    // something besides space characters, untrimmed. Empty when none does.
    static QString firstLine(QStringView text);
    // The same line as a view into `text`.
    static QStringView firstLineView(QStringView text);

    // The display title of a note whose first line is `line`: white space
    // and line breaks, then "#", then space characters trimmed from both
    // ends, cut to 50 characters; "Untitled" when nothing is left. With
    // `whole` false, `line` is only the start of a longer line: the title
    // is given when that start decides it, else none.
    static std::optional<QString> title(QStringView line, bool whole);

    // Number of grapheme clusters.
    static qsizetype characterCount(QStringView text);
    // The first `count` grapheme clusters (all of the text when shorter).
    static QString leftCharacters(QStringView text, qsizetype count);
    // The text cut into grapheme clusters.
    static QList<QStringView> characters(QStringView text);

    // Full Unicode lower-casing in the root locale.
    static QString lowercased(QStringView text);
};
