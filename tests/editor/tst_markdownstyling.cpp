// Live Markdown styling: fonts, colours, hidden and faint markers, bullets,
// links, and how much is restyled on an edit or a caret move.
#include "EditorHarness.h"

#include "export/EditorColors.h"
#include "export/FontResolver.h"
#include "editor/TextAttributes.h"

#include <QClipboard>
#include <QFontMetricsF>

namespace {

// A hidden marker is both fully transparent and shrunk to a 1-pixel font, so it neither shows nor
// takes width; either test alone would also accept a marker that is only faint.
bool isHidden(const QTextCharFormat &f)
{
    return f.foreground().color().alpha() == 0 && f.font().pixelSize() == 1;
}

// The body font at 17 logical pixels, the size the tests compare the editor's plain text against.
QFont body()
{
    return resolveFont(u"New York"_qs, 17, false, FontUnit::LogicalPixels);
}

} // namespace

class tst_markdownstyling : public QObject
{
    Q_OBJECT

private slots:
    void headingMarkersHiddenElsewhereFaintAtCaret();
    void italicInsideHeadingIsBoldItalic();
    void bulletsAndHeadIndent();
    void orderedMarkerStaysVisible();
    void links_data();
    void links();
    void boldMarkers();
    void codeSpanAndQuoteStayPlain();
    void markdownOff();
    void emptyLastParagraphAndTypingAttributes();
    void caretMoveRestylesAtMostTwoParagraphs();
    void keystrokeRestylesOnlyTouchedParagraphs();
    void pasteStylesEveryPastedParagraph();
    void largePasteIsStyledAsItComesIntoView();
    void selectionUsesItsStartAsCaretParagraph();
    void openedNoteHidesMarkersOnceTheCaretLeaves();
    void coloursFollowThePalette();
    void textSizesAreLogicalPixels_data();
    void textSizesAreLogicalPixels();
    void columnHoldsItsLineLength();
    void screenshot();
};

// In "# Title\nbody" the marker is at 0 and 1 and the title begins at 2; with the caret in "body"
// the marker is hidden and the title is bold at 17 × 1.6 = 27.2 pixels.
void tst_markdownstyling::headingMarkersHiddenElsewhereFaintAtCaret()
{
    EditorHarness h(u"# Title\nbody"_qs);
    h.setCaret(10); // in "body"
    const auto colors = EditorColors::from(h.view->palette());
    QVERIFY(isHidden(h.format(0)));
    QVERIFY(isHidden(h.format(1)));
    const QFont title = h.format(2).font();
    QVERIFY(title.bold());
    QCOMPARE(logicalPixelSize(title), 17 * 1.6);
    QCOMPARE(h.coordinator->blockStyleAt(0)->spaceBefore, 6.0);
    QCOMPARE(h.coordinator->blockStyleAt(0)->lineSpacing, 6.0);
    QCOMPARE(logicalPixelSize(h.format(9).font()), 17.0);

    // A caret in the heading shows its marker in the faint tertiary colour but keeps the heading
    // size, so the title does not shift.
    h.setCaret(3); // into the heading: its marker shows, faint
    QVERIFY(!isHidden(h.format(0)));
    QCOMPARE(h.format(0).foreground().color(), colors.tertiary);
    QCOMPARE(logicalPixelSize(h.format(0).font()), 17 * 1.6);
    // Levels 2 and 3.
    EditorHarness levels(u"## Two\n### Three\nx"_qs);
    levels.setCaret(17);
    // Position 4 is "w" of "Two" and 12 is "h" of "Three": levels 2 and 3 are 17 × 1.35 and 17 ×
    // 1.15 pixels.
    QCOMPARE(logicalPixelSize(levels.format(4).font()), 17 * 1.35);
    QCOMPARE(logicalPixelSize(levels.format(12).font()), 17 * 1.15);
}

void tst_markdownstyling::italicInsideHeadingIsBoldItalic()
{
    // In "## A *b*" the asterisks at 5 and 7 are hidden, "b" at 6 gets italic on top of the
    // heading's bold, and "A" at 3 stays upright.
    EditorHarness h(u"## A *b*\nx"_qs);
    h.setCaret(10);
    const QFont b = h.format(6).font();
    QVERIFY(b.bold());
    QVERIFY(b.italic());
    QVERIFY(isHidden(h.format(5)));
    QVERIFY(isHidden(h.format(7)));
    QVERIFY(!h.format(3).font().italic());
}

void tst_markdownstyling::bulletsAndHeadIndent()
{
    EditorHarness h(u"- item\nx"_qs);
    // With the caret on the next line, the "-" at 0 is made transparent and bulletAt tells the
    // layout where to draw "•" instead.
    h.setCaret(8);
    const auto colors = EditorColors::from(h.view->palette());
    const BlockStyle *style = h.coordinator->blockStyleAt(0);
    QCOMPARE(style->bulletAt, 0);
    QCOMPARE(style->bulletColor, colors.secondary);
    QCOMPARE(h.format(0).foreground().color().alpha(), 0); // "•" is drawn in its place
    QCOMPARE(h.format(1).foreground().color(), colors.secondary); // the blank keeps its width
    // The head indent is the width of "- " in the body font, so wrapped lines of the item line up
    // with its text.
    QCOMPARE(style->headIndent, QFontMetricsF(body()).horizontalAdvance(u"- "_qs));
    // The typed character never changes.
    QCOMPARE(h.doc()->toRawText().at(0), QChar(u'-'));

    // Once the caret is in the item, bulletAt is -1 and the "-" itself shows in the secondary
    // colour.
    h.setCaret(3); // in the item: the "-" shows as typed
    QCOMPARE(h.coordinator->blockStyleAt(0)->bulletAt, -1);
    QCOMPARE(h.format(0).foreground().color(), colors.secondary);
}

void tst_markdownstyling::orderedMarkerStaysVisible()
{
    EditorHarness h(u"3. item\nx"_qs);
    const auto colors = EditorColors::from(h.view->palette());
    // With the caret at 9 (after "x") and at 4 (inside the item), a numbered marker is never
    // swapped for a bullet; "3", "." and the blank all show in the secondary colour.
    for (int caret : {9, 4}) {
        h.setCaret(caret);
        QCOMPARE(h.coordinator->blockStyleAt(0)->bulletAt, -1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(h.format(i).foreground().color(), colors.secondary);
    }
}

void tst_markdownstyling::links_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // A target with no scheme, https and mailto become links; javascript and file targets are left
    // as plain text.
    QTest::newRow("no scheme") << u"[site](example.com)"_qs << true;
    QTest::newRow("https") << u"[site](https://example.com/a)"_qs << true;
    QTest::newRow("mailto") << u"[site](mailto:a@example.com)"_qs << true;
    QTest::newRow("javascript") << u"[site](javascript:alert(1))"_qs << false;
    QTest::newRow("file") << u"[site](file:///etc/passwd)"_qs << false;
}

void tst_markdownstyling::links()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    EditorHarness h(text + u"\nx"_qs);
    // The caret goes to the end of the "x" line, so the link's paragraph is not the caret's and
    // its markers are hidden.
    h.setCaret(int(text.size()) + 2);
    const auto colors = EditorColors::from(h.view->palette());
    // "[site](" is 7 characters and ")" is 1, so for "[site](example.com)", which has 19, this
    // takes the 11 characters "example.com".
    const QString target = text.mid(7, text.size() - 8);
    const QTextCharFormat content = h.format(1);
    if (accepted) {
        QCOMPARE(content.property(TextAttributes::VelloLink).toString(), target);
        QCOMPARE(content.foreground().color(), colors.accent);
        QCOMPARE(content.underlineStyle(), QTextCharFormat::SingleUnderline);
        // The opening bracket at 0, the closing bracket at 5 and the final parenthesis are hidden.
        QVERIFY(isHidden(h.format(0)));
        QVERIFY(isHidden(h.format(5)));
        QVERIFY(isHidden(h.format(int(text.size()) - 1)));
    } else {
        // A rejected link gets no link property and no styling on any character; even its brackets
        // stay in the label colour.
        for (int i = 0; i < text.size(); ++i) {
            QVERIFY(!h.format(i).hasProperty(TextAttributes::VelloLink));
            QCOMPARE(h.format(i).foreground().color(), colors.label);
        }
    }
}

void tst_markdownstyling::boldMarkers()
{
    // In "**bold** x" the markers are at 0, 1, 6 and 7, the bold word at 2 to 5, and "x" at 9 lies
    // outside the bold span.
    EditorHarness h(u"**bold** x\ny"_qs);
    h.setCaret(12);
    QVERIFY(h.format(2).font().bold());
    QVERIFY(!h.format(9).font().bold());
    for (int i : {0, 1, 6, 7})
        QVERIFY(isHidden(h.format(i)));
    // The caret at 3 is inside the bold span, so the markers show in the faint tertiary colour.
    h.setCaret(3);
    const auto colors = EditorColors::from(h.view->palette());
    for (int i : {0, 1, 6, 7})
        QCOMPARE(h.format(i).foreground().color(), colors.tertiary);
    // Strikethrough.
    EditorHarness s(u"~~gone~~\ny"_qs);
    s.setCaret(10);
    QVERIFY(s.format(3).font().strikeOut());
}

void tst_markdownstyling::codeSpanAndQuoteStayPlain()
{
    EditorHarness h(u"`**not bold**`\n> **quote**\nx"_qs);
    h.setCaret(28);
    const auto colors = EditorColors::from(h.view->palette());
    // Inside backticks the asterisks are not markup: nothing is bold and even the backticks keep
    // the label colour.
    for (int i = 0; i < 14; ++i) {
        QVERIFY(!h.format(i).font().bold());
        QCOMPARE(h.format(i).foreground().color(), colors.label);
    }
    // In the quote line nothing is hidden, so its asterisks stay visible.
    for (int i = 15; i < 26; ++i)
        QVERIFY(!isHidden(h.format(i)));
}

void tst_markdownstyling::markdownOff()
{
    // With Markdown off, every character keeps the body size and colour, with no bold and no link,
    // and the paragraph styles add no heading spacing and set bulletAt to -1.
    EditorHarness h(u"# Title\n[l](example.com) **b**\n- item"_qs, /*markdown*/ false);
    h.setCaret(h.doc()->characterCount() - 1);
    const auto colors = EditorColors::from(h.view->palette());
    for (int i = 0; i < h.doc()->characterCount() - 1; ++i) {
        const QTextCharFormat f = h.format(i);
        // Paragraph separators are skipped; the loop checks only the text characters.
        if (h.doc()->characterAt(i) == QChar::ParagraphSeparator)
            continue;
        QCOMPARE(logicalPixelSize(f.font()), 17.0);
        QVERIFY(!f.font().bold());
        QCOMPARE(f.foreground().color(), colors.label);
        QVERIFY(!f.hasProperty(TextAttributes::VelloLink));
    }
    QCOMPARE(h.coordinator->blockStyleAt(0)->spaceBefore, 0.0);
    QCOMPARE(h.coordinator->blockStyleAt(30)->bulletAt, -1);
}

void tst_markdownstyling::emptyLastParagraphAndTypingAttributes()
{
    EditorHarness h(u"# Title\n"_qs);
    // Position 8 is the empty paragraph after the heading's line break, so it has no character
    // formats.
    h.setCaret(8);
    QVERIFY(h.coordinator->blockStyleAt(8)->formats.isEmpty());
    // With nothing to read formats from, the typing attributes fall back to the body font, the
    // 6-pixel line spacing and the label colour, so text typed there starts plain.
    auto t = h.coordinator->typingAttributes();
    QCOMPARE(t.font, body());
    QCOMPARE(t.lineSpacing, 6.0);
    QCOMPARE(t.color, EditorColors::from(h.view->palette()).label);
    // Inside the heading, the typing attributes take the heading size, so text typed there matches
    // the title.
    h.setCaret(4);
    t = h.coordinator->typingAttributes();
    QCOMPARE(logicalPixelSize(t.font), 17 * 1.6);
    EditorHarness list(u"- a"_qs);
    // At the end of "- a" the typing attributes carry the list's head indent, so a line that wraps
    // while typing lines up with the item.
    list.setCaret(3);
    QCOMPARE(list.coordinator->typingAttributes().headIndent, QFontMetricsF(body()).horizontalAdvance(u"- "_qs));
}

// The grab styles what is visible first, so the reset counter then counts only what the caret move
// restyles.
void tst_markdownstyling::caretMoveRestylesAtMostTwoParagraphs()
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += u"Paragraph **%1** with [a link](example.com)\n"_qs.arg(i);
    EditorHarness h(text);
    h.setCaret(5);
    h.view->grab();
    h.coordinator->resetParagraphsStyled();
    h.setCaret(10); // same paragraph
    QCOMPARE(h.coordinator->paragraphsStyled(), 0);
    // In block 2, offset 3 is inside "Paragraph"; moving there restyles the paragraph left and the
    // one entered, and no other.
    const int third = h.doc()->findBlockByNumber(2).position() + 3;
    h.setCaret(third);
    QCOMPARE(h.coordinator->paragraphsStyled(), 2);
    // The paragraph left hides its markers, the one entered shows them.
    QVERIFY(isHidden(h.format(10)));
    QVERIFY(!isHidden(h.format(third - 3 + 10)));
}

void tst_markdownstyling::keystrokeRestylesOnlyTouchedParagraphs()
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += u"- item **%1** of a long list\n"_qs.arg(i);
    EditorHarness h(text);
    // Offset 4 in block 1000 falls between "it" and "em", so typing "x" gives "itxem".
    const int at = h.doc()->findBlockByNumber(1000).position() + 4;
    h.setCaret(at);
    h.view->grab();
    h.coordinator->resetParagraphsStyled();
    // The layout counter is reset too, so the check also bounds how many paragraphs get a new line
    // layout, not only how many are restyled.
    h.view->columnLayout()->resetLayoutsComputed();
    h.type(u"x"_qs);
    h.view->grab();
    // The edited paragraph, styled for the edit and for the caret check;
    // nothing else, whatever the note's length.
    QVERIFY2(h.coordinator->paragraphsStyled() <= 3, qPrintable(QString::number(h.coordinator->paragraphsStyled())));
    QVERIFY2(h.view->columnLayout()->layoutsComputed() <= 3,
             qPrintable(QString::number(h.view->columnLayout()->layoutsComputed())));
    QVERIFY(h.bound.contains(u"\n- itxem **1000** of"_qs));
    // A single typed character grows the note by exactly one.
    QCOMPARE(h.bound.size(), text.size() + 1);
}

void tst_markdownstyling::pasteStylesEveryPastedParagraph()
{
    EditorHarness h(u"start\n"_qs);
    h.setCaret(6);
    // The pasted headings start at 6, 10 and 14; their letters are at 8, 12 and 16.
    QApplication::clipboard()->setText(u"# A\n# B\n# C"_qs);
    h.key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(h.bound, u"start\n# A\n# B\n# C"_qs);
    for (int heading : {6, 10}) {
        QVERIFY(isHidden(h.format(heading)));
        QCOMPARE(logicalPixelSize(h.format(heading + 2).font()), 17 * 1.6);
    }
    // The caret ends after "C", so the third heading is the caret's paragraph and its marker
    // shows, while the other two are hidden.
    QVERIFY(!isHidden(h.format(14))); // the caret's paragraph
    QCOMPARE(logicalPixelSize(h.format(16).font()), 17 * 1.6);
}

void tst_markdownstyling::largePasteIsStyledAsItComesIntoView()
{
    EditorHarness h(u"start\n"_qs);
    h.setCaret(6);
    QString pasted;
    for (int i = 0; i < 5000; ++i)
        pasted += u"# Heading %1\n"_qs.arg(i);
    QApplication::clipboard()->setText(pasted);
    // The paste and one grab must style fewer than 200 of the 5000 pasted paragraphs; the rest are
    // styled when read or drawn.
    h.coordinator->resetParagraphsStyled();
    h.key(Qt::Key_V, Qt::ControlModifier);
    h.view->grab();
    QVERIFY2(h.coordinator->paragraphsStyled() < 200, qPrintable(QString::number(h.coordinator->paragraphsStyled())));
    // Every pasted heading is styled once it is read or drawn.
    const int middle = h.doc()->findBlockByNumber(2500).position();
    QVERIFY(isHidden(h.format(middle)));
    QCOMPARE(logicalPixelSize(h.format(middle + 3).font()), 17 * 1.6);
    QCOMPARE(h.bound, u"start\n"_qs + pasted);
}

void tst_markdownstyling::selectionUsesItsStartAsCaretParagraph()
{
    EditorHarness h(u"# A\n# B\nx"_qs);
    // The anchor at 1 is in "# A" and the caret at 6 is in "# B"; the paragraph at the selection's
    // start shows its marker, the caret's does not.
    h.setCaret(6, 1); // from inside "# A" to inside "# B"
    QVERIFY(!isHidden(h.format(0)));
    QVERIFY(isHidden(h.format(4)));
}

void tst_markdownstyling::openedNoteHidesMarkersOnceTheCaretLeaves()
{
    EditorHarness h(u"# A\n# B"_qs);
    h.view->grab();
    // A newly opened note has the caret at 0, so the first heading's marker shows until the caret
    // leaves.
    QCOMPARE(h.caret(), 0);
    QVERIFY(!isHidden(h.format(0))); // the caret's paragraph
    QVERIFY(isHidden(h.format(4)));
    h.setCaret(6);
    h.view->grab();
    QVERIFY(isHidden(h.format(0)));
    QVERIFY(!isHidden(h.format(4)));
}

void tst_markdownstyling::coloursFollowThePalette()
{
    EditorHarness h(u"**b** and text\nx"_qs);
    h.setCaret(16);
    // Only the palette changes; the text is restyled in the new colours without any edit.
    QPalette dark = h.view->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(240, 240, 240));
    dark.setColor(QPalette::Highlight, QColor(10, 130, 255));
    h.view->setPalette(dark);
    QCoreApplication::processEvents();
    // Position 8 is plain body text and 2 is the bold "b"; both take the new Text colour.
    QCOMPARE(h.format(8).foreground().color(), QColor(240, 240, 240));
    QCOMPARE(h.format(2).foreground().color(), QColor(240, 240, 240));
}

void tst_markdownstyling::textSizesAreLogicalPixels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("pixels");
    QTest::newRow("body") << u"plain text"_qs << 0 << 17.0;
    // Each position points at a letter after any marker, since the markers take different sizes
    // and colours.
    QTest::newRow("heading 1") << u"# Title"_qs << 3 << 17 * 1.6;
    QTest::newRow("heading 2") << u"## Title"_qs << 4 << 17 * 1.35;
    QTest::newRow("heading 3") << u"### Title"_qs << 5 << 17 * 1.15;
    QTest::newRow("bold in body") << u"a **bold** b"_qs << 5 << 17.0;
}

void tst_markdownstyling::textSizesAreLogicalPixels()
{
    // Sizes are logical pixels: 17 is 17 pixels high whatever the
    // screen's DPI.
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(double, pixels);
    EditorHarness h(text + u"\nafter"_qs);
    h.setCaret(h.doc()->characterCount() - 1);
    const QFont font = h.format(position).font();
    // QFontInfo reports whole pixels, so 27.2 for a level-1 heading is compared as 27.
    QCOMPARE(QFontInfo(font).pixelSize(), qRound(pixels));
    // The same size as the family set in whole pixels.
    if (pixels == 17.0) {
        // For body-sized text, the widths must match a font set to exactly 17 pixels, so the
        // logical-pixel size adds no scaling.
        QFont reference = font;
        reference.setPixelSize(17);
        QCOMPARE(QFontMetricsF(font).horizontalAdvance(text), QFontMetricsF(reference).horizontalAdvance(text));
    }
}

void tst_markdownstyling::columnHoldsItsLineLength()
{
    // Words at 17 pixels that fill most of the 700-pixel column.
    QFont reference = resolveFont(u"New York"_qs, 17, false);
    reference.setPixelSize(17);
    const QFontMetricsF metrics(reference);
    QString line;
    // Words are added while the line stays under 660 pixels, so the line fits the 700-pixel
    // column, and twice its width cannot fit.
    while (metrics.horizontalAdvance(line + u"column "_qs) < 660)
        line += u"column "_qs;
    QVERIFY(metrics.horizontalAdvance(line) > 600);
    EditorHarness h(line.trimmed() + u"\n"_qs + (line + line).trimmed() + u"\n"_qs, /*markdown*/ false);
    h.window.resize(1000, 600); // the column at its full 700 pixels
    // At a width of 1000 the column is centred, with equal insets on both sides of its 700 pixels.
    QTRY_COMPARE(h.view->columnLayout()->horizontalInset(), (h.view->viewport()->width() - 700) / 2.0);
    h.grab();
    // The single line fits on one line and the doubled line wraps to exactly two.
    QCOMPARE(h.doc()->findBlockByNumber(0).layout()->lineCount(), 1);
    QCOMPARE(h.doc()->findBlockByNumber(1).layout()->lineCount(), 2);
}

void tst_markdownstyling::screenshot()
{
    // A look at the styled column (written only when asked for).
    const QString path = qEnvironmentVariable("VELLOMAR_EDITOR_SHOT");
    // The test is skipped unless the variable names a file, so a normal run writes nothing.
    if (path.isEmpty())
        QSKIP("set VELLOMAR_EDITOR_SHOT=<file.png> to write a screenshot");
    EditorHarness h(u"# A heading\n\nSome **bold**, *italic* and ~~struck~~ text with a [link](example.com).\n\n"
                    "- first item\n- a second item long enough to wrap around the column at least once when the "
                    "window is narrow\n3. numbered\n\n## Second level\nThe caret is here"_qs);
    h.setCaret(h.doc()->characterCount() - 1);
    // A ghost at the end of the note is added, so the picture shows it beside the styled text.
    h.coordinator->showGhost(u" and a ghost"_qs, h.doc()->characterCount() - 1);
    QVERIFY(h.grab().save(path));
    h.setCaret(int(h.doc()->findBlockByNumber(4).position()) + 8, 20); // a selection across styled text
    QVERIFY(h.grab().save(path + u".selection.png"_qs));
}

QTEST_MAIN(tst_markdownstyling)
#include "tst_markdownstyling.moc"
