#include "export/EditorColors.h"
#include "export/FontResolver.h"
#include "export/ExportRenderer.h"
#include "export/PdfMaker.h"
#include "support/FontTraits.h"
#include "support/MarkdownGenerator.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMap>
#include <QPalette>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>

using ExportRenderer::render;
using PdfMaker::pdfData;

namespace {

const QString face = QStringLiteral("New York");
constexpr double size = 17;

// The rendered characters: every block's text followed by a line feed,
// except the empty block that the last line feed opens.
QString renderedText(const QTextDocument &doc)
{
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks.join(u'\n');
}

// The format of the character at a document position.
QTextCharFormat charAt(QTextDocument &doc, int position)
{
    QTextCursor c(&doc);
    c.setPosition(position + 1);
    return c.charFormat();
}

int find(const QTextDocument &doc, const QString &needle)
{
    const int at = int(renderedText(doc).indexOf(needle));
    Q_ASSERT(at >= 0);
    return at;
}

bool samePointFont(const QFont &a, const QFont &b)
{
    return a.family() == b.family() && qFuzzyCompare(a.pointSizeF(), b.pointSizeF()) && a.weight() == b.weight()
        && a.italic() == b.italic();
}

bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

#define REQUIRE_POPPLER()                                                                                       \
    do {                                                                                                         \
        if (!havePoppler())                                                                                      \
            QFAIL("pdfinfo and pdftotext are missing: install poppler-utils (scripts/dev installs it)");        \
    } while (false)

// The rendered text without white space, in the form pdftotext gives it
// back (a ligature or an Arabic letter's contextual form as its plain
// letters).
QString visibleCharacters(const QTextDocument &doc)
{
    QString text = renderedText(doc);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text.normalized(QString::NormalizationForm_KC);
}

QString sortedCharacters(QString text)
{
    text = text.normalized(QString::NormalizationForm_KC);
    std::sort(text.begin(), text.end());
    return text;
}

struct Word {
    double xMin, yMin, xMax, yMax;
    int page;
    QString text;
};

// Words with their boxes in points from the page's top-left corner, in the
// order pdftotext reads them or, with `raw`, in the order they were drawn.
// `pages`, when given, receives the number of pages, with text or without.
QList<Word> wordsOf(const QString &pdfPath, bool raw = false, int *pages = nullptr)
{
    QStringList args{QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")};
    if (raw)
        args.prepend(QStringLiteral("-raw"));
    const QString html = run(QStringLiteral("pdftotext"), args);
    static const QRegularExpression pageRe(QStringLiteral("<page "));
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<Word> words;
    int page = 0;
    for (const QString &chunk : html.split(pageRe)) {
        for (auto it = wordRe.globalMatch(chunk); it.hasNext();) {
            const auto m = it.next();
            QString text = m.captured(5);
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            words.append(Word{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                              m.captured(4).toDouble(), page, text});
        }
        ++page;
    }
    for (Word &w : words)
        w.page -= 1; // the text before the first <page> is the header
    if (pages)
        *pages = page - 1;
    return words;
}

// The text area of a US Letter page with 72 pt margins, with half a point
// for pdftotext's rounding.
bool insideTextArea(const Word &w)
{
    return w.xMin >= 71.5 && w.xMax <= 540.5 && w.yMin >= 71.5 && w.yMax <= 720.5;
}

QString describe(const Word &w)
{
    return QStringLiteral("\"%1\" on page %2 at (%3, %4)-(%5, %6)")
        .arg(w.text)
        .arg(w.page + 1)
        .arg(w.xMin)
        .arg(w.yMin)
        .arg(w.xMax)
        .arg(w.yMax);
}

} // namespace

// A typeface's kind, as the font resolver's tests expect it.
enum Kind { Serif, Sans, Mono };

class TestMarkdownExport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString writePdf(const QString &name, const QString &text, const QString &typeface = face,
                     double textSize = size)
    {
        const auto pdf = pdfData(text, typeface, textSize);
        if (!pdf)
            return {};
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(*pdf) != pdf->size())
            return {};
        return path;
    }

private slots:
    // The fonts these tests rely on are those scripts/dev installs; without
    // them the tests would answer for whatever fonts the machine has.
    void initTestCase()
    {
        const QStringList installed = QFontDatabase::families();
        const struct {
            const char *family;
            const char *package;
        } needed[] = {{"Noto Serif", "fonts-noto-core"},        {"Noto Sans", "fonts-noto-core"},
                      {"Noto Sans Hebrew", "fonts-noto-core"},  {"Noto Sans Arabic", "fonts-noto-core"},
                      {"DejaVu Sans Mono", "fonts-dejavu"},     {"DejaVu Serif", "fonts-dejavu"},
                      {"Liberation Serif", "fonts-liberation2"}, {"Inter", "fonts-inter"}};
        QStringList missing;
        for (const auto &[family, package] : needed)
            if (!installed.contains(QString::fromLatin1(family)))
                missing << QStringLiteral("%1 (package %2)").arg(QString::fromLatin1(family), QString::fromLatin1(package));
        if (!missing.isEmpty())
            QFAIL(qPrintable(QStringLiteral("Fonts missing: %1. scripts/dev installs them.")
                                 .arg(missing.join(QStringLiteral(", ")))));
    }

    void pdfKeepsEveryGlyphInsideItsPage_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("text");
        QStringList shortLines;
        for (int i = 0; i < 17; ++i)
            shortLines << QStringLiteral("line %1").arg(i);
        const QString twoLines = QStringList(5, QStringLiteral("two line paragraph")).join(u' ');
        const QString crossing = shortLines.join(u'\n') + u'\n' + twoLines + u'\n' + twoLines
            + QStringLiteral("\nCROSSES THE MARGIN\n") + QStringLiteral("long ").repeated(220) + QStringLiteral("\nend");
        QStringList lastLines;
        for (int i = 1; i <= 21; ++i)
            lastLines << QStringLiteral("line %1").arg(i);
        const QString rtl = QString::fromUtf16(u"- \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD\n"
                                               u"1. \u0645\u0631\u062D\u0628\u0627");
        const QString indented = QString(64, u' ') + QStringLiteral("- item");
        // A line is never less than 8 pt from the next (4 pt line spacing and
        // 4 pt after it), so 90 empty lines run past the end of a 648 pt page
        // from wherever they start, whatever the font.
        const QString emptyRun = QString(90, u'\n');
        QStringList heading{QStringLiteral("# Heading")};
        heading << QStringList(13, QString()) << shortLines;
        const QString thirteenAfterHeading = shortLines.join(u'\n') + u'\n' + heading.join(u'\n');
        for (const char *f : {"New York", "SF Pro", "SF Mono"}) {
            for (double sz : {12.0, 17.0, 28.0}) {
                QTest::addRow("line at the bottom margin, %s %g", f, sz) << f << sz << crossing;
                QTest::addRow("right-to-left list items, %s %g", f, sz) << f << sz << rtl;
                QTest::addRow("empty line after the last, %s %g", f, sz) << f << sz << lastLines.join(u'\n');
                QTest::addRow("leading blanks, %s %g", f, sz) << f << sz << indented;
                QTest::addRow("13 empty lines after a heading, %s %g", f, sz) << f << sz << thirteenAfterHeading;
                QTest::addRow("empty lines across a page end, %s %g", f, sz)
                    << f << sz << QStringLiteral("# Heading") + emptyRun + QStringLiteral("after");
                QTest::addRow("blank lines of spaces across a page end, %s %g", f, sz)
                    << f << sz << QStringLiteral("before") + QStringLiteral("\n  \t").repeated(90) + QStringLiteral("\nafter");
                QTest::addRow("empty lines before the first word, %s %g", f, sz)
                    << f << sz << emptyRun + QStringLiteral("first");
            }
        }
    }

    void pdfKeepsEveryGlyphInsideItsPage()
    {
        REQUIRE_POPPLER();
        QFETCH(QString, face);
        QFETCH(double, size);
        QFETCH(QString, text);
        const QString path = writePdf(QStringLiteral("inside.pdf"), text, face, size);
        QVERIFY(!path.isEmpty());
        QString printed;
        int pages = 0;
        QList<int> wordsOnPage;
        for (const Word &w : wordsOf(path, true, &pages)) {
            QVERIFY2(insideTextArea(w), qPrintable(describe(w) + QStringLiteral(" is outside the margins")));
            printed += w.text;
            wordsOnPage.resize(std::max(wordsOnPage.size(), qsizetype(w.page + 1)));
            ++wordsOnPage[w.page];
        }
        // No page without text, at the end or anywhere else.
        QCOMPARE(pages, wordsOnPage.size());
        for (int page = 0; page < pages; ++page)
            QVERIFY2(wordsOnPage[page] > 0, qPrintable(QStringLiteral("page %1 of %2 is blank").arg(page + 1).arg(pages)));
        // Nothing lost or printed twice. (Right-to-left text comes out of
        // pdftotext in another order, so the characters are compared sorted.)
        QCOMPARE(sortedCharacters(printed), sortedCharacters(visibleCharacters(*render(text, face, size))));
    }

    // A size at which no font can be made would print a document without
    // text: there is no PDF then, so the export reports a failure.
    void pdfRefusesASizeWithoutText_data()
    {
        QTest::addColumn<double>("size");
        QTest::newRow("not a number") << std::nan("");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -17.0;
    }

    void pdfRefusesASizeWithoutText()
    {
        QFETCH(double, size);
        QVERIFY(!pdfData(QStringLiteral("# Title\nSome text"), face, size).has_value());
    }

    void renderedCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty note") << "" << "\n";
        QTest::newRow("heading") << "# Title" << "Title\n";
        QTest::newRow("four hashes") << "#### Title" << "#### Title\n";
        QTest::newRow("dash item") << "- item" << QString::fromUtf16(u"\u2022 item\n");
        QTest::newRow("indented star item") << "  * item" << QString::fromUtf16(u"  \u2022 item\n");
        QTest::newRow("plus item, tab") << "\t+\tx" << QString::fromUtf16(u"\t\u2022\tx\n");
        QTest::newRow("ordered item") << "3. item" << "3. item\n";
        QTest::newRow("inline runs") << "**a** and *b* and ~~c~~" << "a and b and c\n";
        QTest::newRow("accepted link") << "see [site](example.com/x) now" << "see site now\n";
        QTest::newRow("refused link") << "[f](ftp://host/f)" << "[f](ftp://host/f)\n";
        QTest::newRow("code span") << "`**x**` y" << "`**x**` y\n";
        QTest::newRow("quote") << "> **q**" << "> **q**\n";
        QTest::newRow("fence") << "```js" << "```js\n";
        QTest::newRow("table") << "| *a* |" << "| *a* |\n";
        QTest::newRow("bold with inner italic") << "**bold *it* more**" << "**bold it more**\n";
        QTest::newRow("trailing line feed") << "a\n" << "a\n\n";
        QTest::newRow("CRLF is one break") << "# a\r\nb\r\n" << "a\nb\n\n";
        QTest::newRow("runs in heading and item") << "## *x* [y](http://y)\n- **z**" << QString::fromUtf16(u"x y\n\u2022 z\n");
        QTest::newRow("no-break space kept") << QString::fromUtf16(u"a\u00A0*b*") << QString::fromUtf16(u"a\u00A0b\n");
    }

    void renderedCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto doc = render(text, face, size);
        QCOMPARE(renderedText(*doc), expected);
    }

    void lineAttributes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("scale"); // 0: body font
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        QTest::addColumn<double>("indent");
        QTest::newRow("h1") << "# T" << 1.6 << 10.0 << 4.0 << 0.0;
        QTest::newRow("h2") << "## T" << 1.35 << 10.0 << 4.0 << 0.0;
        QTest::newRow("h3") << "### T" << 1.15 << 10.0 << 4.0 << 0.0;
        QTest::newRow("unordered item") << "- T" << 0.0 << 0.0 << 2.0 << 18.0;
        QTest::newRow("ordered item") << "7. T" << 0.0 << 0.0 << 2.0 << 18.0;
        QTest::newRow("body") << "T" << 0.0 << 0.0 << 4.0 << 0.0;
        QTest::newRow("quote") << "> T" << 0.0 << 0.0 << 4.0 << 0.0;
    }

    void lineAttributes()
    {
        QFETCH(QString, text);
        QFETCH(double, scale);
        QFETCH(double, before);
        QFETCH(double, after);
        QFETCH(double, indent);
        const auto doc = render(text, face, size);
        const QTextBlockFormat block = doc->begin().blockFormat();
        QCOMPARE(block.topMargin(), before);
        QCOMPARE(block.bottomMargin(), after);
        QCOMPARE(block.lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
        QCOMPARE(block.lineHeight(), 4.0);
        // Head indent: wrapped lines start 18 in, the first line at the margin.
        QCOMPARE(block.leftMargin(), indent);
        QCOMPARE(block.textIndent(), -indent);

        const QFont expected = scale > 0 ? resolveFont(face, size * scale, true) : resolveFont(face, size, false);
        const QTextCharFormat ch = charAt(*doc, find(*doc, QStringLiteral("T")));
        QVERIFY(samePointFont(ch.font(), expected));
        QCOMPARE(ch.foreground().color(), QColor(Qt::black));
        // The line feed after the line keeps its font and paragraph style.
        const QTextBlock after_ = doc->begin().next();
        QVERIFY(after_.isValid());
        QVERIFY(samePointFont(after_.charFormat().font(), expected));
        QCOMPARE(after_.blockFormat().bottomMargin(), after);
    }

    void inlineAttributes()
    {
        const auto doc = render(QStringLiteral("**b** *i* ~~s~~ [l](example.com/p) [r](file:///x)\n# **hb** *hi*"), face,
                                size);
        QCOMPARE(renderedText(*doc), QStringLiteral("b i s l [r](file:///x)\nhb hi\n"));
        const QFont body = resolveFont(face, size, false);
        const QFont heading = resolveFont(face, size * 1.6, true);

        const QTextCharFormat b = charAt(*doc, find(*doc, QStringLiteral("b ")));
        QCOMPARE(b.font().weight(), int(QFont::Bold));
        QCOMPARE(b.font().family(), body.family());
        QCOMPARE(b.font().pointSizeF(), size);
        QVERIFY(!b.font().italic());

        const QTextCharFormat i = charAt(*doc, find(*doc, QStringLiteral("i ")));
        QVERIFY(i.font().italic());
        QCOMPARE(i.font().weight(), int(QFont::Normal));

        const QTextCharFormat s = charAt(*doc, find(*doc, QStringLiteral("s ")));
        QVERIFY(s.fontStrikeOut());
        QVERIFY(samePointFont(s.font(), body));

        const QTextCharFormat l = charAt(*doc, find(*doc, QStringLiteral("l ")));
        QVERIFY(l.isAnchor());
        QCOMPARE(l.anchorHref(), QStringLiteral("https://example.com/p"));
        QVERIFY(l.fontUnderline());
        QCOMPARE(l.foreground().color(), EditorColors::lightLink());

        // The refused link is plain body text, brackets and all.
        const QTextCharFormat r = charAt(*doc, find(*doc, QStringLiteral("[r]")) + 1);
        QVERIFY(!r.isAnchor());
        QVERIFY(!r.fontUnderline());
        QCOMPARE(r.foreground().color(), QColor(Qt::black));

        // In a heading, bold stays bold and italic becomes bold italic, at
        // the heading's size.
        const QTextCharFormat hb = charAt(*doc, find(*doc, QStringLiteral("hb")));
        QVERIFY(samePointFont(hb.font(), heading));
        const QTextCharFormat hi = charAt(*doc, find(*doc, QStringLiteral("hi")));
        QVERIFY(hi.font().italic());
        QCOMPARE(hi.font().weight(), int(QFont::Bold));
        QCOMPARE(hi.font().pointSizeF(), size * 1.6);
    }

    // The page is always white: a link keeps the light scheme's colour
    // whatever scheme the app shows (dark, or a desktop palette).
    void linkColourIgnoresAppearance_data()
    {
        QTest::addColumn<QColor>("appLink");
        QTest::newRow("dark scheme") << QColor(0x6c, 0xb0, 0xff);
        QTest::newRow("desktop palette") << QColor(Qt::red);
    }

    void linkColourIgnoresAppearance()
    {
        QFETCH(QColor, appLink);
        const QPalette saved = QGuiApplication::palette();
        QPalette palette = saved;
        palette.setColor(QPalette::Link, appLink);
        QGuiApplication::setPalette(palette);
        const auto doc = render(QStringLiteral("[l](example.com)"), face, size);
        QGuiApplication::setPalette(saved);
        const QTextCharFormat l = charAt(*doc, 0);
        QVERIFY(l.isAnchor());
        QCOMPARE(l.foreground().color(), EditorColors::lightLink());
        QVERIFY(EditorColors::lightLink() != appLink);
    }

    void linkTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("href"); // empty: refused, the link stays as typed
        QTest::newRow("bare host") << "example.com" << "https://example.com";
        QTest::newRow("capital scheme") << "HTTP://example.com/A" << "http://example.com/A";
        QTest::newRow("international host and path") << QString::fromUtf16(u"http://\u00E9.de/\u00FC")
                                                      << "http://xn--9ca.de/%C3%BC";
        QTest::newRow("mailto") << "mailto:a@b.c" << "mailto:a@b.c";
        QTest::newRow("ftp") << "ftp://x/y" << "";
        QTest::newRow("host and port") << "localhost:80" << "";
        QTest::newRow("broken escape") << "http://a/%zz" << "";
    }

    // The URL a link carries is ASCII (it goes into the PDF's link
    // annotation as is); a refused target leaves the whole link as typed.
    void linkTargets()
    {
        QFETCH(QString, target);
        QFETCH(QString, href);
        const QString text = QStringLiteral("[t](") + target + u')';
        const auto doc = render(text, face, size);
        const QTextCharFormat f = charAt(*doc, 0);
        if (href.isEmpty()) {
            QCOMPARE(renderedText(*doc), text + u'\n');
            QVERIFY(!f.isAnchor());
            return;
        }
        QCOMPARE(renderedText(*doc), QStringLiteral("t\n"));
        QVERIFY(f.isAnchor());
        QCOMPARE(f.anchorHref(), href);
        const auto pdf = pdfData(text, face, size);
        QVERIFY(pdf && pdf->contains("/URI (" + href.toLatin1() + ")"));
    }

    void pdfPageAndMargins()
    {
        REQUIRE_POPPLER();
        // A heading, a body line long enough to wrap, and a wrapping list
        // item (its second line starts 18 pt in).
        const QString words = QStringLiteral("lorem ipsum dolor sit amet ").repeated(15);
        const QString path = writePdf(QStringLiteral("margins.pdf"),
                                      QStringLiteral("# Heading\n") + words + QStringLiteral("\n- ") + words);
        QVERIFY(!path.isEmpty());
        const QString info = run(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));

        const QList<Word> ws = wordsOf(path);
        QVERIFY(ws.size() > 150);
        double minX = 1e9, maxX = 0, minY = 1e9, maxY = 0;
        for (const Word &w : ws) {
            minX = std::min(minX, w.xMin);
            maxX = std::max(maxX, w.xMax);
            minY = std::min(minY, w.yMin);
            maxY = std::max(maxY, w.yMax);
        }
        QCOMPARE(qRound(minX), 72);
        QCOMPARE(qRound(minY), 72);
        QVERIFY2(maxX <= 540.5 && maxX > 500, qPrintable(QString::number(maxX))); // filled to the 468 pt column
        QVERIFY(maxY <= 720.5);

        // The list item: the bullet at the margin, its wrapped lines at 90.
        int bullet = -1;
        for (int i = 0; i < ws.size(); ++i)
            if (ws[i].text == QString(QChar(0x2022)))
                bullet = i;
        QVERIFY(bullet >= 0);
        QCOMPARE(qRound(ws[bullet].xMin), 72);
        QList<double> lineStarts;
        for (int i = bullet + 1; i < ws.size(); ++i)
            if (ws[i].yMin > ws[bullet].yMin + 1 && ws[i].xMin < ws[i - 1].xMin)
                lineStarts << ws[i].xMin;
        QVERIFY(lineStarts.size() >= 2);
        for (double x : std::as_const(lineStarts))
            QCOMPARE(qRound(x), 90);
    }

    // A right-to-left item mirrors the hanging indent: its first line (the
    // bullet) ends at the right margin, the lines it wraps into 18 pt in.
    void pdfHangingIndentOfRightToLeftItem()
    {
        REQUIRE_POPPLER();
        const QString item = QStringLiteral("- ") + QStringList(30, QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD")).join(u' ');
        const QString path = writePdf(QStringLiteral("rtl.pdf"), item, QStringLiteral("SF Pro"), 17);
        QVERIFY(!path.isEmpty());
        QMap<int, double> rightEdges; // line top → right end of its rightmost word
        for (const Word &w : wordsOf(path)) {
            QVERIFY2(insideTextArea(w), qPrintable(describe(w)));
            double &edge = rightEdges[qRound(w.yMin)];
            edge = std::max(edge, w.xMax);
        }
        QVERIFY(rightEdges.size() >= 3);
        QCOMPARE(qRound(rightEdges.first()), 540);
        for (auto it = std::next(rightEdges.cbegin()); it != rightEdges.cend(); ++it)
            QCOMPARE(qRound(it.value()), 522);
    }

    void pdfTextAndLinks()
    {
        REQUIRE_POPPLER();
        const QString text = QStringLiteral("# Title\n- item\n**a** and *b* and ~~c~~\n[site](example.com/page) "
                                            "[mail](mailto:me@example.com) [no](ftp://x/y)\n`**k**`");
        const auto pdf = pdfData(text, face, size);
        QVERIFY(pdf.has_value());
        QVERIFY(pdf->startsWith("%PDF-"));
        QVERIFY(pdf->contains("/URI (https://example.com/page)"));
        QVERIFY(pdf->contains("/URI (mailto:me@example.com)"));
        QVERIFY(!pdf->contains("ftp://x/y)\n")); // no annotation for the refused target
        QCOMPARE(pdf->count("/Subtype /Link"), 2);

        const QString path = writePdf(QStringLiteral("text.pdf"), text);
        const QString plain = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        for (const QString &line : {QStringLiteral("Title"), QString::fromUtf16(u"\u2022 item"),
                                    QStringLiteral("a and b and c"), QStringLiteral("site mail [no](ftp://x/y)"),
                                    QStringLiteral("`**k**`")})
            QVERIFY2(plain.contains(line), qPrintable(line + QStringLiteral(" not in: ") + plain));
        QVERIFY(!plain.contains(QStringLiteral("# Title")));
    }

    // Many pages: every line appears exactly once and in order (nothing is
    // clipped or repeated at a page break), and each page keeps its margins.
    void pdfPagination()
    {
        REQUIRE_POPPLER();
        QStringList lines;
        for (int i = 0; i < 150; ++i)
            lines << QStringLiteral("Line%1 body").arg(i, 3, 10, QChar(u'0'));
        const QString path = writePdf(QStringLiteral("pages.pdf"), lines.join(u'\n'));
        QVERIFY(!path.isEmpty());

        const auto doc = render(lines.join(u'\n'), face, size);
        const QString info = run(QStringLiteral("pdfinfo"), {path});
        const auto pagesMatch = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        QVERIFY(pagesMatch.hasMatch());
        const int pages = pagesMatch.captured(1).toInt();
        // 150 lines of 32 pt (24 line + 4 spacing + 4 after) in 648 pt pages.
        QCOMPARE(pages, 8);

        QStringList seen;
        int lastPage = 0;
        for (const Word &w : wordsOf(path)) {
            QVERIFY(w.yMin >= 71.5 && w.yMax <= 720.5);
            if (w.text.startsWith(QStringLiteral("Line"))) {
                seen << w.text;
                lastPage = w.page;
            }
        }
        QCOMPARE(seen.size(), 150);
        for (int i = 0; i < 150; ++i)
            QCOMPARE(seen[i], QStringLiteral("Line%1").arg(i, 3, 10, QChar(u'0')));
        QCOMPARE(lastPage, pages - 1);
    }

    // Headings are printed at their exact fractional sizes (27.2, 22.95 and
    // 19.55 pt for a 17 pt body), not rounded to whole points: the same bold
    // word is measured in a heading and in a body line.
    void pdfHeadingSizes_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<double>("scale");
        QTest::newRow("level 1") << "# " << 1.6;
        QTest::newRow("level 2") << "## " << 1.35;
        QTest::newRow("level 3") << "### " << 1.15;
    }

    void pdfHeadingSizes()
    {
        REQUIRE_POPPLER();
        QFETCH(QString, marker);
        QFETCH(double, scale);
        const QString path = writePdf(QStringLiteral("headings.pdf"),
                                      marker + QStringLiteral("Measured\n**Measured**"));
        QVERIFY(!path.isEmpty());
        const QList<Word> ws = wordsOf(path);
        QCOMPARE(ws.size(), 2);
        const double width = (ws[0].xMax - ws[0].xMin) / (ws[1].xMax - ws[1].xMin);
        const double height = (ws[0].yMax - ws[0].yMin) / (ws[1].yMax - ws[1].yMin);
        // Rounding 22.95 to 23 pt is a 0.2% error; allow a tenth of that.
        QVERIFY2(std::abs(width / scale - 1) < 0.0002, qPrintable(QString::number(width * size)));
        QVERIFY2(std::abs(height / scale - 1) < 0.0002, qPrintable(QString::number(height * size)));
    }

    // Paragraphs that wrap over page breaks: each word is printed once, in
    // order, and nothing lands in the top or bottom margin.
    void pdfParagraphsOverPageBreaks_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("size");
        QTest::newRow("serif 17") << "New York" << 17.0;
        QTest::newRow("mono 13") << "SF Mono" << 13.0;
        QTest::newRow("sans 28") << "SF Pro" << 28.0;
    }

    void pdfParagraphsOverPageBreaks()
    {
        REQUIRE_POPPLER();
        QFETCH(QString, face);
        QFETCH(double, size);
        QStringList paragraphs, expected;
        for (int p = 0; p < 40; ++p) {
            QStringList words;
            for (int w = 0; w < 60; ++w)
                words << QStringLiteral("p%1w%2").arg(p, 2, 10, QChar(u'0')).arg(w, 2, 10, QChar(u'0'));
            expected << words;
            paragraphs << (p % 5 == 0 ? QStringLiteral("## Part %1\n").arg(p) : QString()) + words.join(u' ');
        }
        const auto pdf = pdfData(paragraphs.join(u'\n'), face, size);
        QVERIFY(pdf.has_value());
        const QString path = m_dir.filePath(QStringLiteral("breaks.pdf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(*pdf);
        f.close();

        QStringList seen;
        int pages = 0;
        for (const Word &w : wordsOf(path)) {
            QVERIFY2(w.yMin >= 71.5 && w.yMax <= 720.5,
                     qPrintable(QStringLiteral("%1 at %2..%3 on page %4").arg(w.text).arg(w.yMin).arg(w.yMax).arg(w.page)));
            if (w.text.startsWith(u'p'))
                seen << w.text;
            pages = std::max(pages, w.page + 1);
        }
        QVERIFY(pages > 3);
        QCOMPARE(seen, expected);
    }

    // A long export (some 200 pages of generated Markdown with every kind
    // of block and run): every character of the rendered text is printed
    // exactly once and in order, and every word lies inside the margins.
    void pdfOfLongMarkdown()
    {
        REQUIRE_POPPLER();
        const QString text = MarkdownGenerator(20261217).document(210000);
        const auto pdf = pdfData(text, face, size);
        QVERIFY(pdf.has_value());
        const QString path = m_dir.filePath(QStringLiteral("long.pdf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(*pdf);
        f.close();
        // In drawing order, so that columns of code are not regrouped; the
        // positions must then run down each page.
        int pages = 0;
        const QList<Word> words = wordsOf(path, true, &pages);
        QVERIFY2(pages >= 200, qPrintable(QString::number(pages)));
        QString printed;
        const Word *previous = nullptr;
        for (const Word &w : words) {
            if (!insideTextArea(w))
                QFAIL(qPrintable(describe(w) + QStringLiteral(" is outside the margins")));
            if (previous && (w.page < previous->page || (w.page == previous->page && w.yMax < previous->yMin)))
                QFAIL(qPrintable(describe(w) + QStringLiteral(" is above the word drawn before it")));
            printed += w.text;
            previous = &w;
        }
        QCOMPARE(previous ? previous->page + 1 : 0, pages);
        const auto doc = render(text, face, size);
        QString expected = renderedText(*doc);
        expected.remove(QRegularExpression(QStringLiteral("\\s")));
        // pdftotext writes a ligature glyph as its ligature character.
        printed = printed.normalized(QString::NormalizationForm_KC);
        expected = expected.normalized(QString::NormalizationForm_KC);
        if (printed != expected) {
            int at = 0;
            while (at < printed.size() && at < expected.size() && printed[at] == expected[at])
                ++at;
            QFAIL(qPrintable(QStringLiteral("differs at %1: printed \"%2\", rendered \"%3\"")
                                 .arg(at)
                                 .arg(printed.mid(std::max(0, at - 40), 80), expected.mid(std::max(0, at - 40), 80))));
        }
    }

    void pdfOfUnusualInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("100,000 characters without a blank") << QString(100000, u'x');
        QTest::newRow("unbalanced markers") << QStringLiteral("**a ~~b *c [d](e ` ").repeated(2000);
        QTest::newRow("control and astral characters")
            << QString::fromUtf16(u"\u0000\u0007\r\u2028\u2029\U0001F600\uFFFF\u0301 *x*");
        QTest::newRow("lone surrogates") << (QString(QChar(0xD800)) + QStringLiteral(" [a](b.c) ") + QChar(0xDC00));
        QTest::newRow("40,000 short lines") << QStringLiteral("x\n").repeated(40000);
        QTest::newRow("link with odd target") << QStringLiteral("[a](http://h/%E2%82%AC?q=\"<>'&) [b](http://\xC3\xA9.de)");
    }

    void pdfOfUnusualInput()
    {
        REQUIRE_POPPLER();
        QFETCH(QString, text);
        const auto pdf = pdfData(text, face, size);
        QVERIFY(pdf.has_value());
        QVERIFY(pdf->startsWith("%PDF-"));
        QVERIFY(pdf->trimmed().endsWith("%%EOF"));
        const QString path = m_dir.filePath(QStringLiteral("unusual.pdf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(*pdf);
        f.close();
        QVERIFY(run(QStringLiteral("pdfinfo"), {path}).contains(QStringLiteral("612 x 792 pts")));
    }

    // The faces map to the desktop's families of their kind. Which family of
    // a kind the desktop prefers is the desktop's choice (installing one
    // more monospaced family can change it), so the expected answer is the
    // kind, told from the resolved font's own glyphs; a named family is
    // that family.

    void fontResolver_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("family"); // when not empty, the family it must be
        QTest::newRow("New York is a serif family") << "New York" << int(Serif) << QString();
        QTest::newRow("SF Pro is a sans-serif family") << "SF Pro" << int(Sans) << QString();
        QTest::newRow("SF Mono is a monospaced family") << "SF Mono" << int(Mono) << QString();
        QTest::newRow("an installed family") << "Inter" << int(Sans) << "Inter";
        QTest::newRow("another installed family") << "Liberation Serif" << int(Serif) << "Liberation Serif";
        QTest::newRow("unknown name") << "No Such Typeface 42" << int(Sans) << QString();
        QTest::newRow("names compare exactly") << "new york" << int(Sans) << QString();
    }

    void fontResolver()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, family);
        for (bool bold : {false, true}) {
            const QFont font = resolveFont(name, 21.5, bold);
            const QFontInfo info(font);
            const QString found = QStringLiteral("%1 (bold: %2) resolved to %3").arg(name).arg(bold).arg(info.family());
            if (!family.isEmpty())
                QCOMPARE(info.family(), family);
            QVERIFY2(FontTraits::isMonospaced(font) == (kind == Mono),
                     qPrintable(found + (kind == Mono ? ", whose letters differ in width" : ", which is monospaced")));
            if (kind != Mono)
                QVERIFY2(FontTraits::hasSerifs(font) == (kind == Serif),
                         qPrintable(found + (kind == Serif ? ", which has no serifs" : ", which has serifs")));
            QCOMPARE(font.pointSizeF(), 21.5);
            QCOMPARE(font.weight(), bold ? int(QFont::Bold) : int(QFont::Normal));
        }
        // A name that is neither a face nor an installed family is the
        // general font, the same one "SF Pro" gives.
        if (!QFontDatabase::families().contains(name) && name != u"New York" && name != u"SF Mono")
            QCOMPARE(QFontInfo(resolveFont(name, 17, false)).family(),
                     QFontInfo(resolveFont(QStringLiteral("SF Pro"), 17, false)).family());
    }

    // The kind checks themselves, on families of known kind that
    // scripts/dev installs (initTestCase names a missing one), so a check
    // that answered the same for every font would show here.
    void fontTraitsTellKinds_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("kind");
        QTest::newRow("Noto Serif") << "Noto Serif" << int(Serif);
        QTest::newRow("DejaVu Serif") << "DejaVu Serif" << int(Serif);
        QTest::newRow("Liberation Serif") << "Liberation Serif" << int(Serif);
        QTest::newRow("Noto Sans") << "Noto Sans" << int(Sans);
        QTest::newRow("Inter") << "Inter" << int(Sans);
        QTest::newRow("DejaVu Sans Mono") << "DejaVu Sans Mono" << int(Mono);
    }

    void fontTraitsTellKinds()
    {
        QFETCH(QString, family);
        QFETCH(int, kind);
        const QFont font(family, 17);
        QCOMPARE(QFontInfo(font).family(), family);
        QCOMPARE(FontTraits::isMonospaced(font), kind == Mono);
        if (kind != Mono)
            QCOMPARE(FontTraits::hasSerifs(font), kind == Serif);
    }

    // The PDF is set in the font the resolver picks for the face.
    void pdfEmbedsTheResolvedFont_data()
    {
        QTest::addColumn<QString>("face");
        for (const char *f : {"New York", "SF Pro", "SF Mono"})
            QTest::newRow(f) << f;
    }

    void pdfEmbedsTheResolvedFont()
    {
        REQUIRE_POPPLER();
        QFETCH(QString, face);
        const QString path = writePdf(QStringLiteral("font.pdf"), QStringLiteral("Body text"), face, 17);
        QVERIFY(!path.isEmpty());
        const QString fonts = run(QStringLiteral("pdffonts"), {path});
        QString family = QFontInfo(resolveFont(face, 17, false)).family();
        family.remove(u' '); // PostScript names have no blanks: "NotoSerif-Regular"
        // A name per line, perhaps behind a subset tag ("ABCDEF+").
        const QRegularExpression embedded(QStringLiteral("^([A-Z]{6}\\+)?%1[-\\s]").arg(QRegularExpression::escape(family)),
                                          QRegularExpression::MultilineOption);
        QVERIFY2(fonts.contains(embedded), qPrintable(family + QStringLiteral(" not in:\n") + fonts));
    }
};

QTEST_MAIN(TestMarkdownExport)
#include "tst_markdownexport.moc"
