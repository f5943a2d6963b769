/*
 * Tests the MarkdownRenderer paragraph parser, its list-marker reader and its link-target check.
 * Each parse is turned into one line of text by describe, and that line is compared with the
 * expected strings in the data tables. Every parse also goes through checkInvariants, which checks
 * the structural rules that must hold for any input. Random fuzzing, very long lines, generated
 * documents and a six-thread run all reuse those two helpers, so a change to ParsedParagraph's
 * fields must be made in both.
 */
#include "markdown/MarkdownRenderer.h"
#include "support/MarkdownGenerator.h"
#include "support/Paragraphs.h"

#include <QSet>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <atomic>
#include <vector>

using namespace MarkdownRenderer;

namespace {

// Formats a range as location+length. A range at 4 of length 2 gives "4+2", the form every
// expected string in the tables uses.
QString describe(const Range &r)
{
    return QStringLiteral("%1+%2").arg(r.location).arg(r.length);
}

// One line per parse: block, block marker, then each run with its content
// and its two markers, e.g. "h1 0+2 | bold 4+1 2+2,5+2".
QString describe(const ParsedParagraph &p)
{
    QString out;
    switch (p.block.type) {
    case ParsedParagraph::Block::Heading: out = QStringLiteral("h%1").arg(p.block.level); break;
    case ParsedParagraph::Block::ListItem: out = p.block.ordered ? QStringLiteral("ol") : QStringLiteral("ul"); break;
    case ParsedParagraph::Block::Body: out = QStringLiteral("body"); break;
    }
    // The marker range is printed only when the parse produced one, so a body row reads just
    // "body" before its runs.
    if (p.blockMarker)
        out += u' ' + describe(*p.blockMarker);
    for (const InlineRun &run : p.inlineRuns) {
        out += QStringLiteral(" | ");
        switch (run.kind.type) {
        case InlineRun::Kind::Link: out += QStringLiteral("link(%1)").arg(run.kind.target); break;
        case InlineRun::Kind::Bold: out += QStringLiteral("bold"); break;
        case InlineRun::Kind::Italic: out += QStringLiteral("italic"); break;
        case InlineRun::Kind::Strikethrough: out += QStringLiteral("strike"); break;
        }
        // Content comes first, then the opening and closing markers joined by a comma. So "bold
        // 4+1 2+2,5+2" means content at 4, an opening marker at 2 and a closing marker at 5.
        out += u' ' + describe(run.content) + u' ';
        QStringList markers;
        for (const Range &m : run.markers)
            markers << describe(m);
        out += markers.join(u',');
    }
    return out;
}

// An empty range ending exactly at the text's end still counts as inside. The "[](x)" row relies
// on this, since its content is 1+0.
bool inside(const Range &r, int length)
{
    return r.location >= 0 && r.length >= 0 && r.end() <= length;
}

// The structural promises every parse keeps, whatever the input. Returns an
// empty string when they hold, else what broke.
QString checkInvariants(const QString &text, const ParsedParagraph &p)
{
    const int length = int(text.size());
    int scanStart = 0;
    // A block marker must start at 0, and runs may not begin inside it. For "# **Big**" the marker
    // is 0+2, so the first opening marker must start at 2 or later.
    if (p.blockMarker) {
        if (!inside(*p.blockMarker, length) || p.blockMarker->location != 0)
            return QStringLiteral("block marker %1 outside").arg(describe(*p.blockMarker));
        scanStart = p.blockMarker->end();
    }
    // A body has no marker and every heading or list item has one. Heading levels run from 1 to 3,
    // matching the {1,3} in the Heading pattern.
    if (p.block.type == ParsedParagraph::Block::Body && p.blockMarker)
        return QStringLiteral("body with a block marker");
    if (p.block.type != ParsedParagraph::Block::Body && !p.blockMarker)
        return QStringLiteral("block without a marker");
    if (p.block.type == ParsedParagraph::Block::Heading && (p.block.level < 1 || p.block.level > 3))
        return QStringLiteral("heading level %1").arg(p.block.level);
    // Each opening marker must start at or after the previous run's closing-marker end. This
    // single check catches both unsorted runs and overlapping runs.
    int previousEnd = scanStart;
    for (const InlineRun &run : p.inlineRuns) {
        // The rest of the loop reads markers[0] and markers[1], so exactly two markers are
        // required before they are indexed.
        if (run.markers.size() != 2)
            return QStringLiteral("run with %1 markers").arg(run.markers.size());
        const Range open = run.markers[0];
        const Range close = run.markers[1];
        if (!inside(run.content, length) || !inside(open, length) || !inside(close, length))
            return QStringLiteral("range outside the paragraph");
        if (open.location < previousEnd)
            return QStringLiteral("runs overlap or are unsorted at %1").arg(open.location);
        // The opening marker must end at or before the content start, and the closing marker must
        // start at or after the content end.
        if (open.end() > run.content.location || close.location < run.content.end())
            return QStringLiteral("a marker overlaps its content");
        if (open.length < 1 || close.length < 1)
            return QStringLiteral("empty marker");
        previousEnd = close.end();
    }
    // listMarker is checked on every input, not only when the parse chose a list item.
    if (const auto marker = listMarker(text)) {
        const ListMarker &m = *marker;
        if (m.range.location != 0 || !inside(m.range, length))
            return QStringLiteral("list marker range");
        // The token starts right after the indent and ends strictly before the whole marker,
        // because the pattern needs at least one blank after it. For "  * item" the indent is two
        // blanks, the token is 2+1 and the marker is 0+4.
        if (m.tokenRange.location != m.indent.size() || m.tokenRange.end() >= m.range.end() || m.tokenRange.length < 1)
            return QStringLiteral("list token range does not nest");
        if (text.mid(0, m.indent.size()) != m.indent)
            return QStringLiteral("indent text");
    }
    return {};
}

} // namespace

// Each private slot is a test function. A slot with a _data partner runs once per row added there
// and reads the columns with QFETCH.
class TestMarkdownParser : public QObject
{
    Q_OBJECT
private slots:
    // The pattern sources are compared verbatim, so editing any regex means updating its string
    // here as well.
    void patternsAreTheirExactTexts()
    {
        QCOMPARE(patternText(Pattern::Heading), QStringLiteral("^(#{1,3})[ \\t]+"));
        QCOMPARE(patternText(Pattern::UnstyledLine), QStringLiteral("^[ \\t]*(>|```|\\|)"));
        QCOMPARE(patternText(Pattern::CodeSpan), QStringLiteral("`[^`\\n]+`"));
        QCOMPARE(patternText(Pattern::ListItem), QStringLiteral("^([ \\t]*)(?:([-*+])|(\\d{1,6})\\.)([ \\t]+)"));
        QCOMPARE(patternText(Pattern::Link), QStringLiteral("(?<!!)\\[([^\\[\\]\\n]*)\\]\\(([^()\\s]+)\\)"));
        QCOMPARE(patternText(Pattern::Bold), QStringLiteral("\\*\\*([^*\\n]+?)\\*\\*"));
        QCOMPARE(patternText(Pattern::Strikethrough), QStringLiteral("~~([^~\\n]+?)~~"));
        QCOMPARE(patternText(Pattern::Italic), QStringLiteral("(?<![*\\w])\\*([^*\\n]+?)\\*(?!\\*)"));
    }

    // Expected strings use describe's format. In "star item then italic" the list marker is 0+2,
    // and the italic content 5+1 sits between markers at 4 and 6.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Blocks
        QTest::newRow("empty") << "" << "body";
        QTest::newRow("only a line feed") << "\n" << "body";
        QTest::newRow("only CRLF") << "\r\n" << "body";
        QTest::newRow("h1") << "# Title" << "h1 0+2";
        QTest::newRow("h3 with tab") << "###\tT" << "h3 0+4";
        QTest::newRow("four hashes is body") << "#### Title" << "body";
        QTest::newRow("no blank after hash") << "#Title" << "body";
        QTest::newRow("empty h2") << "## " << "h2 0+3";
        QTest::newRow("heading before list") << "# - item" << "h1 0+2";
        QTest::newRow("heading with CRLF") << "# T\r\n" << "h1 0+2";
        QTest::newRow("seven digits") << "1234567. x" << "body";
        // Six digits plus the dot and the blank make the marker 0+8. Seven digits exceed \d{1,6}
        // and fall back to body.
        QTest::newRow("six digits") << "123456. x" << "ol 0+8";
        QTest::newRow("paren number") << "1) x" << "body";
        QTest::newRow("dash without blank") << "-x" << "body";
        QTest::newRow("dash alone") << "-" << "body";
        QTest::newRow("empty item") << "- " << "ul 0+2";
        QTest::newRow("empty item with LF") << "- \n" << "ul 0+2";
        QTest::newRow("indented star item") << "  * item" << "ul 0+4";
        QTest::newRow("star item then italic") << "* a *b*" << "ul 0+2 | italic 5+1 4+1,6+1";
        // These digits still form a list marker but yield no number. The block's ordered flag
        // follows whether a number was parsed, so this row reads "ul".
        QTest::newRow("arabic-indic digits") << QString::fromUtf16(u"\u0661\u0662. x") << "ul 0+4";
        // Unstyled lines keep every marker literal
        QTest::newRow("quote") << "> quote with **bold**" << "body";
        QTest::newRow("indented quote") << "   > *x*" << "body";
        QTest::newRow("fence") << "```" << "body";
        QTest::newRow("fence with word") << "```swift" << "body";
        QTest::newRow("table") << "\t| a | **b** |" << "body";
        // Precedence through the claimed set
        QTest::newRow("code span hides bold") << "`**x**`" << "body";
        QTest::newRow("bold around code span") << "**a `b` c**" << "body";
        QTest::newRow("code span hides link") << "`[a](b)`" << "body";
        QTest::newRow("bold inside link text") << "[**x**](y)" << "body | link(y) 1+5 0+1,6+4";
        QTest::newRow("bold inside italic") << "*a **b** c*" << "body | bold 5+1 3+2,6+2";
        // The first "~~a `b` ~~" match overlaps the code span and is dropped. Scanning then goes
        // on after it, so the "~~c~~" that overlaps it is never formed.
        QTest::newRow("skipped match is not retried") << "~~a `b` ~~c~~" << "body";
        // The patterns decide nesting: the bold content cannot hold "*".
        QTest::newRow("bold with inner italic") << "**bold *it* more**" << "body | italic 8+2 7+1,10+1";
        // Bold content cannot hold "*", so bold takes "**x**" at 1 to 5. The outer stars stay
        // literal because the Italic lookarounds reject a star next to another star.
        QTest::newRow("triple stars") << "***x***" << "body | bold 3+1 1+2,4+2";
        // The Italic lookbehind rejects a star that follows a word character, so "2*3*4" has no
        // run.
        QTest::newRow("star after word") << "2*3*4" << "body";
        QTest::newRow("italic before word") << "*a*b" << "body | italic 1+1 0+1,2+1";
        QTest::newRow("combining mark is a word char") << QString::fromUtf16(u"e\u0301*a*") << "body";
        QTest::newRow("no-break space is not") << QString::fromUtf16(u"\u00A0*a*") << "body | italic 2+1 1+1,3+1";
        QTest::newRow("image") << "![alt](x.png)" << "body";
        QTest::newRow("empty link text") << "[](x)" << "body | link(x) 1+0 0+1,1+4";
        QTest::newRow("unmatched bold") << "**a" << "body";
        QTest::newRow("unmatched strike") << "~~a" << "body";
        QTest::newRow("brackets without target") << "[a] (b)" << "body";
        QTest::newRow("target with space") << "[a](b c)" << "body";
        QTest::newRow("strikethrough") << "~~s~~" << "body | strike 2+1 0+2,3+2";
        QTest::newRow("sorted by position") << "**a** [b](c)" << "body | bold 2+1 0+2,3+2 | link(c) 7+1 6+1,8+4";
        QTest::newRow("runs after heading marker") << "# **Big** *it*" << "h1 0+2 | bold 4+3 2+2,7+2 | italic 11+2 10+1,13+1";
        // Ranges count UTF-16 code units. The emoji takes units 0 and 1 and the blank takes 2, so
        // the bold opens at 3.
        QTest::newRow("surrogate pair before run") << QString::fromUtf16(u"\U0001F600 **b**") << "body | bold 5+1 3+2,6+2";
        // Every inline pattern excludes "\n", so no run spans two lines.
        QTest::newRow("runs stop at line feed") << "*a\nb*" << "body";
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Each table row is checked twice: against its expected string and against the invariants.
        const ParsedParagraph p = parseParagraph(text);
        QCOMPARE(describe(p), expected);
        QCOMPARE(checkInvariants(text, p), QString());
    }

    void listMarker_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("tokenRange");
        QTest::addColumn<int>("number"); // -1: none
        QTest::addColumn<QString>("indent");
        QTest::newRow("dash") << "- item" << true << "0+2" << "-" << "0+1" << -1 << "";
        QTest::newRow("indented star") << "  * item" << true << "0+4" << "*" << "2+1" << -1 << "  ";
        QTest::newRow("tab plus") << "\t+\tx" << true << "0+3" << "+" << "1+1" << -1 << "\t";
        QTest::newRow("number") << "12. x" << true << "0+4" << "-" << "0+3" << 12 << "";
        // The marker includes both blanks after the dot: the indent is 1, the token with its
        // digits and dot is 1+7, and the whole marker is 0+10.
        QTest::newRow("six digits, blanks") << " 123456.  x" << true << "0+10" << "-" << "1+7" << 123456 << " ";
        // The number is read as a value, so "007" reports 7.
        QTest::newRow("leading zeros") << "007. x" << true << "0+5" << "-" << "0+4" << 7 << "";
        // Non-ASCII digits form a marker without a number. The astral digit row needs 0+4 because
        // that digit takes two code units.
        QTest::newRow("arabic-indic digits") << QString::fromUtf16(u"\u0661\u0662. x") << true << "0+4" << "-" << "0+3" << -1 << "";
        QTest::newRow("fullwidth digit") << QString::fromUtf16(u"\uFF11. x") << true << "0+3" << "-" << "0+2" << -1 << "";
        QTest::newRow("astral digit") << QString::fromUtf16(u"\U0001D7D9. x") << true << "0+4" << "-" << "0+3" << -1 << "";
        QTest::newRow("mixed ascii and other digits") << QString::fromUtf16(u"1\u0662. x") << true << "0+4" << "-" << "0+3" << -1 << "";
        QTest::newRow("empty item") << "- " << true << "0+2" << "-" << "0+1" << -1 << "";
        QTest::newRow("seven digits") << "1234567. x" << false << "" << "" << "" << -1 << "";
        QTest::newRow("paren") << "1) x" << false << "" << "" << "" << -1 << "";
        QTest::newRow("no blank") << "-x" << false << "" << "" << "" << -1 << "";
        QTest::newRow("dash alone") << "-" << false << "" << "" << "" << -1 << "";
        // A line feed is not a blank for the marker pattern, so "-\n" is not a list item.
        QTest::newRow("dash and LF") << "-\n" << false << "" << "" << "" << -1 << "";
        QTest::newRow("empty") << "" << false << "" << "" << "" << -1 << "";
        QTest::newRow("not at start") << "a - b" << false << "" << "" << "" << -1 << "";
    }

    void listMarker()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        const auto marker = MarkdownRenderer::listMarker(text);
        QCOMPARE(marker.has_value(), found);
        if (!found)
            return;
        QFETCH(QString, range);
        QFETCH(QString, token);
        QFETCH(QString, tokenRange);
        QFETCH(int, number);
        QFETCH(QString, indent);
        QCOMPARE(describe(marker->range), range);
        QCOMPARE(marker->token, token);
        QCOMPARE(describe(marker->tokenRange), tokenRange);
        QCOMPARE(marker->number.value_or(-1), number);
        QCOMPARE(marker->indent, indent);
        // parseParagraph agrees on the block (unless a heading came first).
        const ParsedParagraph p = parseParagraph(text);
        // The block's ordered flag must equal the presence of a number, and the block marker must
        // equal the list marker's range. No row here starts with a heading, which would win
        // instead.
        QCOMPARE(p.block, ParsedParagraph::Block::listItem(marker->number.has_value()));
        QCOMPARE(p.blockMarker, std::optional<Range>(marker->range));
    }

    void linkURL_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("url"); // empty: refused
        QTest::newRow("bare host and path") << "example.com/a?b=c#d" << "https://example.com/a?b=c#d";
        QTest::newRow("https") << "https://example.com/x" << "https://example.com/x";
        QTest::newRow("http") << "http://example.com" << "http://example.com";
        QTest::newRow("capital scheme keeps path case") << "HTTPS://example.com/Path" << "https://example.com/Path";
        QTest::newRow("mailto") << "mailto:someone@example.com" << "mailto:someone@example.com";
        QTest::newRow("mixed-case mailto") << "MailTo:a@b.c" << "mailto:a@b.c";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("ftp") << "ftp://example.com/f" << "";
        QTest::newRow("javascript") << "javascript:void" << "";
        QTest::newRow("data") << "data:text/html,x" << "";
        // "localhost" before the colon reads as a scheme that is not accepted, so this target is
        // refused.
        QTest::newRow("host with port reads as scheme") << "localhost:8080" << "";
        QTest::newRow("bad percent escape") << "http://a/%zz" << "";
        QTest::newRow("empty") << "" << "";
    }

    void linkURL()
    {
        QFETCH(QString, target);
        QFETCH(QString, url);
        const auto result = MarkdownRenderer::linkURL(target);
        // An empty url column means the target must be refused; otherwise the URL's string must
        // match exactly.
        QCOMPARE(result.has_value(), !url.isEmpty());
        if (result)
            QCOMPARE(result->toString(), url);
    }

    // Bounded random paragraphs built from the characters that drive the
    // patterns, plus blanks, digits of several scripts, combining marks,
    // surrogate pairs (and lone halves) and line terminators.
    void fuzzInvariants()
    {
        const QList<QString> pieces = {
            "*", "**", "~", "~~", "`", "[", "]", "(", ")", "!", "#", "# ", "-", "- ", "+", "1.", "12. ", " ", "\t",
            "a", "word", "x.y/z", "http://h", "mailto:m", ">", "|", "```", "\n", "\r", "\r\n",
            QString::fromUtf16(u"\u0301"), QString::fromUtf16(u"\u0661"), QString::fromUtf16(u"\U0001F600"),
            QString(QChar(0xD83D)), QString(QChar(0xDE00)), QString::fromUtf16(u"\u00A0"),
            QString::fromUtf16(u"\u2028"), QString::fromUtf16(u"\u2029"), QString::fromUtf16(u"\u00E9"),
        };
        // The fixed seed makes every run draw the same 200000 paragraphs of 0 to 23 pieces, so a
        // failure reproduces. The failing text is printed percent-encoded to keep line terminators
        // and other unprintable characters readable.
        QRandomGenerator rng(20261216);
        for (int count = 0; count < 200000; ++count) {
            QString text;
            const int n = int(rng.bounded(24));
            for (int i = 0; i < n; ++i)
                text += pieces.at(int(rng.bounded(qsizetype(pieces.size()))));
            const ParsedParagraph p = parseParagraph(text);
            const QString broken = checkInvariants(text, p);
            if (!broken.isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 for %2").arg(broken, QString::fromLatin1(text.toUtf8().toPercentEncoding()))));
        }
    }

    // The compiled patterns are shared; every thread must get the same
    // results as the main thread, also when all threads start at once.
    void threadsAgree()
    {
        // The expected strings are computed on the main thread first. Six threads then parse all
        // 200 inputs 20 times each and count every differing result in an atomic.
        QStringList inputs;
        for (int i = 0; i < 200; ++i)
            inputs << QStringLiteral("%1. **b%2** [l](x.org/%2) ~~s~~ *i* `c`").arg(i);
        QStringList expected;
        for (const QString &s : inputs)
            expected << describe(parseParagraph(s));
        std::atomic<int> mismatches{0};
        std::vector<QThread *> threads;
        for (int t = 0; t < 6; ++t) {
            // The lambda captures inputs, expected and mismatches by reference. Threads only read
            // the first two, and every thread is waited on before these locals go out of scope.
            threads.push_back(QThread::create([&] {
                for (int round = 0; round < 20; ++round)
                    for (int i = 0; i < inputs.size(); ++i)
                        if (describe(parseParagraph(inputs[i])) != expected[i])
                            ++mismatches;
            }));
        }
        for (QThread *t : threads)
            t->start();
        // Each thread is waited on before it is deleted, because destroying a QThread that is
        // still running is an error.
        for (QThread *t : threads) {
            t->wait();
            delete t;
        }
        QCOMPARE(mismatches.load(), 0);
    }

    // Long lines of marker characters must stay linear: no backtracking
    // blow-up on unbalanced markers.
    void longLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("runs");
        QTest::newRow("stars") << QString(100000, u'*') << 0;
        QTest::newRow("unclosed bold") << (QStringLiteral("**") + QString(99998, u'a')) << 0;
        QTest::newRow("brackets") << QString(100000, u'[') << 0;
        QTest::newRow("tildes") << QString(100000, u'~') << 0;
        QTest::newRow("backtick then text") << (QStringLiteral("`") + QString(99999, u'b')) << 0;
        // The blank before each star satisfies the Italic lookbehind, so every " *a*" gives one
        // run: 25000 in all. "open links" never closes a parenthesis, so it gives none.
        QTest::newRow("many italics") << QStringLiteral(" *a*").repeated(25000) << 25000;
        QTest::newRow("many links") << QStringLiteral("[a](b)").repeated(16000) << 16000;
        QTest::newRow("open links") << QStringLiteral("[a](").repeated(25000) << 0;
    }

    void longLines()
    {
        QFETCH(QString, text);
        QFETCH(int, runs);
        const ParsedParagraph p = parseParagraph(text);
        // Only the run count and the invariants are checked here; this test asserts no timing.
        QCOMPARE(p.inlineRuns.size(), runs);
        QCOMPARE(checkInvariants(text, p), QString());
    }

    // Every paragraph of long generated Markdown (several seeds, every kind
    // of block and run, lines of every length): no crash, and the
    // invariants hold. Speed is measured in the benchmark, not here.
    void generatedMarkdown_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u, 20261217u})
            QTest::addRow("seed %u", seed) << seed;
    }

    void generatedMarkdown()
    {
        QFETCH(quint32, seed);
        const QString text = MarkdownGenerator(seed).document(1'000'000);
        int paragraphCount = 0;
        QSet<int> kinds;
        for (const QString &para : paragraphsOf(text)) {
            const ParsedParagraph p = parseParagraph(para);
            const QString broken = checkInvariants(para, p);
            if (!broken.isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 in paragraph %2: %3").arg(broken).arg(paragraphCount).arg(para.left(80))));
            // One set records both blocks and runs. A block is stored as type*10+level and a run
            // as 100+kind, so list items and body must report level 0 to match the expected values
            // below.
            kinds.insert(p.block.type * 10 + p.block.level);
            for (const InlineRun &run : p.inlineRuns)
                kinds.insert(100 + run.kind.type);
            ++paragraphCount;
        }
        // Fewer paragraphs than this would make the coverage check below weak. The actual count is
        // printed on failure.
        QVERIFY2(paragraphCount > 5000, qPrintable(QString::number(paragraphCount)));
        // Headings of the three levels, both kinds of list item, body, and
        // the four kinds of run all occur.
        const QSet<int> expected{ParsedParagraph::Block::Heading * 10 + 1, ParsedParagraph::Block::Heading * 10 + 2,
                                 ParsedParagraph::Block::Heading * 10 + 3, ParsedParagraph::Block::ListItem * 10,
                                 ParsedParagraph::Block::Body * 10,        100 + InlineRun::Kind::Link,
                                 100 + InlineRun::Kind::Bold,              100 + InlineRun::Kind::Italic,
                                 100 + InlineRun::Kind::Strikethrough};
        // QSet::contains with a set is true only when every expected kind occurred at least once.
        QVERIFY(kinds.contains(expected));
    }
};

QTEST_GUILESS_MAIN(TestMarkdownParser)
#include "tst_markdownparser.moc"
