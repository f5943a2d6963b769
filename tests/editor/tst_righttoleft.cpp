// Paragraphs that read right to left (Hebrew, Arabic) in the editor: each
// starts at the column's right edge, wraps with its hanging indent on that
// side, takes the caret, clicks and list continuation the way it reads, and
// keeps its hidden markers and drawn bullet inside the column. Every note
// here mixes such paragraphs with left-to-right ones.
#include "EditorHarness.h"

#include "export/ExportRenderer.h"
#include "support/RecordingDesktop.h"
#include "support/Pixels.h"

#include <QScrollBar>
#include <QTextLayout>

namespace {

const QString kShalom = QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD");         // Hebrew "shalom"
const QString kOlam = QString::fromUtf16(u"\u05E2\u05D5\u05DC\u05DD");           // Hebrew "world"
const QString kTitle = QString::fromUtf16(u"\u05DB\u05D5\u05EA\u05E8\u05EA");    // Hebrew "title"
const QString kMarhaba = QString::fromUtf16(u"\u0645\u0631\u062D\u0628\u0627"); // Arabic "hello"
const QString kWorld = QString::fromUtf16(u"\u0628\u0627\u0644\u0639\u0627\u0644\u0645");

// The first line of the note: the caret waits there, so every other
// paragraph shows as it does without the caret (markers hidden, "•").
const QString kFirst = u"Caret line\n"_qs;

struct Geometry {
    qreal columnWidth;
    QTextLayout *layout;
    QRectF block; // the paragraph's rectangle in the document
};

Geometry geometryOf(EditorHarness &h, int blockNumber)
{
    const QTextBlock block = h.doc()->findBlockByNumber(blockNumber);
    ColumnDocumentLayout *layout = h.view->columnLayout();
    const QRectF r = layout->blockBoundingRect(block); // lays it out
    return {r.width(), block.layout(), r};
}

// The x of a caret position within its paragraph's layout.
qreal caretX(EditorHarness &h, int blockNumber, int inBlock)
{
    const Geometry g = geometryOf(h, blockNumber);
    const QTextLine line = g.layout->lineForTextPosition(inBlock);
    return line.cursorToX(inBlock);
}

const QString kEnglish = u"An English paragraph."_qs;
const QString kHebrew = kShalom + u' ' + kOlam + u'.';

// Types text the way a Hebrew or Arabic keyboard delivers it: key events
// that carry their character (QTest's key clicks know only ASCII).
void typeText(EditorHarness &h, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(h.view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(h.view, &release);
    }
}

} // namespace

class tst_righttoleft : public QObject
{
    Q_OBJECT

private slots:
    void eachParagraphStartsOnItsOwnSide_data();
    void eachParagraphStartsOnItsOwnSide();
    void wrappedItemHangsFromItsStartSide_data();
    void wrappedItemHangsFromItsStartSide();
    void arrowKeysFollowTheText();
    void clicksLandUnderThePointer();
    void listContinuesInARightToLeftItem();
    void drawnBulletStaysInTheColumn();
    void sameSideAsOnThePrintedPage();
};

void tst_righttoleft::eachParagraphStartsOnItsOwnSide_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("markdown");
    QTest::addColumn<bool>("caretInIt");
    QTest::addColumn<bool>("rightToLeft");
    // Hidden marker characters before its first letter (0: none, or the
    // first seen character is not a letter).
    QTest::addColumn<int>("hiddenLead");

    QTest::newRow("English") << kEnglish << true << false << false << 0;
    QTest::newRow("Hebrew") << kHebrew << true << false << true << 0;
    QTest::newRow("Hebrew after digits") << u"2026 "_qs + kShalom << true << false << true << 0;
    QTest::newRow("English first, then Hebrew") << u"\"Hello\" "_qs + kShalom << true << false << false << 0;
    QTest::newRow("Arabic list item") << u"- "_qs + kMarhaba + u' ' + kWorld << true << false << true << 0;
    QTest::newRow("Arabic numbered item") << u"3. "_qs + kMarhaba << true << false << true << 0;
    QTest::newRow("Hebrew heading") << u"# "_qs + kTitle << true << false << true << 2;
    // With the caret in it its markers show; the paragraph keeps its side.
    QTest::newRow("Hebrew heading, caret in it") << u"# "_qs + kTitle << true << true << true << 0;
    // The link's target is hidden: the reader sees "123 shalom".
    QTest::newRow("link to digits, then Hebrew")
        << u"[123](https://example.com) "_qs + kShalom << true << false << true << 0;
    QTest::newRow("link to digits, then Hebrew, caret in it")
        << u"[123](https://example.com) "_qs + kShalom << true << true << true << 0;
    QTest::newRow("digits only") << u"1234"_qs << true << false << false << 0;
    QTest::newRow("Hebrew, no Markdown") << kHebrew << false << false << true << 0;
    QTest::newRow("English, no Markdown") << kEnglish << false << false << false << 0;
}

void tst_righttoleft::eachParagraphStartsOnItsOwnSide()
{
    QFETCH(QString, text);
    QFETCH(bool, markdown);
    QFETCH(bool, caretInIt);
    QFETCH(bool, rightToLeft);
    QFETCH(int, hiddenLead);
    EditorHarness h(kFirst + text + u"\n"_qs + kEnglish, markdown);
    h.setCaret(caretInIt ? int(kFirst.size()) + 1 : 2);
    const Geometry g = geometryOf(h, 1);
    QCOMPARE(g.layout->lineCount(), 1);
    const QRectF ink = g.layout->lineAt(0).naturalTextRect();
    QVERIFY(ink.width() < g.columnWidth / 2);
    if (rightToLeft) {
        QVERIFY2(qAbs(ink.right() - g.columnWidth) <= 1,
                 qPrintable(u"text ends at %1 of %2"_qs.arg(ink.right()).arg(g.columnWidth)));
        // It reads to the left: its end is the text's left end. Hidden
        // markers at its start take next to no room at the right.
        QVERIFY(qAbs(caretX(h, 1, int(text.size())) - ink.left()) <= 1);
        if (hiddenLead > 0)
            QVERIFY(caretX(h, 1, hiddenLead) >= g.columnWidth - 2);
    } else {
        QVERIFY2(ink.left() <= 1, qPrintable(u"text starts at %1"_qs.arg(ink.left())));
        QVERIFY(caretX(h, 1, 0) <= 1);
    }
    // The paragraphs around it are untouched by its direction.
    QVERIFY(geometryOf(h, 0).layout->lineAt(0).naturalTextRect().left() <= 1);
    QVERIFY(geometryOf(h, 2).layout->lineAt(0).naturalTextRect().left() <= 1);
}

void tst_righttoleft::wrappedItemHangsFromItsStartSide_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("Arabic") << kMarhaba << true;
    QTest::newRow("English") << u"hello"_qs << false;
}

void tst_righttoleft::wrappedItemHangsFromItsStartSide()
{
    QFETCH(QString, word);
    QFETCH(bool, rightToLeft);
    const QString item = u"- "_qs + QStringList(60, word).join(u' ');
    EditorHarness h(kFirst + item + u"\nend"_qs);
    h.setCaret(2);
    const Geometry g = geometryOf(h, 1);
    QVERIFY(g.layout->lineCount() >= 3);
    const qreal indent = h.coordinator->blockStyleAt(int(kFirst.size()))->headIndent;
    QVERIFY(indent > 3);
    for (int i = 0; i < g.layout->lineCount(); ++i) {
        const QTextLine line = g.layout->lineAt(i);
        const QRectF ink = line.naturalTextRect();
        const qreal in = i == 0 ? 0 : indent;
        if (rightToLeft) {
            // Lines end at the right edge, wrapped ones `indent` in from it.
            QVERIFY2(qAbs(ink.right() - (g.columnWidth - in)) <= 1,
                     qPrintable(u"line %1 ends at %2, column %3, indent %4"_qs.arg(i).arg(ink.right())
                                    .arg(g.columnWidth).arg(in)));
            QVERIFY(ink.left() >= -0.5);
        } else {
            QVERIFY2(qAbs(ink.left() - in) <= 1, qPrintable(u"line %1 starts at %2"_qs.arg(i).arg(ink.left())));
            QVERIFY(ink.right() <= g.columnWidth + 0.5);
        }
    }
}

void tst_righttoleft::arrowKeysFollowTheText()
{
    // English, Hebrew, English: Left and Right move the caret that way on
    // screen in every paragraph; Home and End go to where each reads from
    // and to.
    const QString hebrew = kHebrew;
    EditorHarness h(kEnglish + u'\n' + hebrew + u'\n' + kEnglish);
    const int start = int(kEnglish.size()) + 1;
    const auto x = [&] { return h.view->cursorRect().center().x(); };

    h.setCaret(start + 2);
    int before = x();
    h.key(Qt::Key_Left);
    QCOMPARE(h.caret(), start + 3); // on in the text, leftwards on screen
    QVERIFY2(x() < before, qPrintable(u"%1 -> %2"_qs.arg(before).arg(x())));
    before = x();
    h.key(Qt::Key_Right);
    QCOMPARE(h.caret(), start + 2);
    QVERIFY(x() > before);

    h.key(Qt::Key_Home);
    QCOMPARE(h.caret(), start);
    const int column = int(h.view->columnLayout()->horizontalInset() + geometryOf(h, 1).columnWidth);
    QVERIFY2(qAbs(x() - column) <= 2, qPrintable(u"Home at %1, column ends at %2"_qs.arg(x()).arg(column)));
    h.key(Qt::Key_End);
    QCOMPARE(h.caret(), start + int(hebrew.size()));
    QVERIFY(x() < column - 20);

    // Shift+Left from the start selects the first word's first letters.
    h.key(Qt::Key_Home);
    h.key(Qt::Key_Left, Qt::ShiftModifier);
    h.key(Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(h.view->textCursor().selectedText(), hebrew.left(2));

    // The English paragraphs around it keep their own way.
    h.setCaret(2);
    h.key(Qt::Key_Left);
    QCOMPARE(h.caret(), 1);
    const int last = start + int(hebrew.size()) + 1;
    h.setCaret(last + 2);
    h.key(Qt::Key_Right);
    QCOMPARE(h.caret(), last + 3);
}

void tst_righttoleft::clicksLandUnderThePointer()
{
    RecordingDesktop desktop;
    // A link inside a Hebrew paragraph.
    const QString text = kFirst + kShalom + u" ["_qs + kOlam + u"](example.com) "_qs + kShalom;
    EditorHarness h(text);
    h.setCaret(2);
    const int start = int(kFirst.size());
    const int linkText = start + int(kShalom.size()) + 2;

    const Geometry g = geometryOf(h, 1);
    const QTextLine line = g.layout->lineAt(0);
    const int middle = int(g.block.top() + line.y() + line.height() / 2) - h.view->verticalScrollBar()->value();

    // A click at the right end of the column puts the caret at the
    // paragraph's start; one far to the left, at its end.
    QTest::mouseClick(h.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(g.block.right()) - 2, middle));
    QCOMPARE(h.caret(), start);
    QTest::mouseClick(h.view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(int(g.block.left()) + 2, middle));
    QCOMPARE(h.caret(), int(text.size()));

    // Ctrl-click on the middle of the link's text opens it.
    h.setCaret(2);
    const int relative = linkText - start;
    const qreal mid = (line.cursorToX(relative + 1) + line.cursorToX(relative + 3)) / 2;
    const QPoint onLink(int(g.block.left() + mid), middle);
    QTest::mouseClick(h.view->viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
    QCOMPARE(desktop.openedUrls, QList<QUrl>{QUrl(u"https://example.com"_qs)});
    QCOMPARE(h.caret(), 2);
}

void tst_righttoleft::listContinuesInARightToLeftItem()
{
    const QString item = u"- "_qs + kMarhaba;
    EditorHarness h(kFirst + item);
    h.setCaret(int(kFirst.size() + item.size()));
    h.key(Qt::Key_Return);
    typeText(h, kWorld);
    QCOMPARE(h.bound, kFirst + item + u"\n- "_qs + kWorld);
    h.setCaret(2);
    // Both items read from the right: their bullets stand at the right edge.
    for (const int b : {1, 2}) {
        const Geometry g = geometryOf(h, b);
        QVERIFY2(caretX(h, b, 0) >= g.columnWidth - 1, qPrintable(u"item %1"_qs.arg(b)));
        QVERIFY(qAbs(g.layout->lineAt(0).naturalTextRect().right() - g.columnWidth) <= 1);
    }
    // Enter on the empty item that follows still ends the list.
    h.setCaret(int(h.doc()->characterCount()) - 1);
    h.key(Qt::Key_Return);
    QCOMPARE(h.bound, kFirst + item + u"\n- "_qs + kWorld + u"\n- "_qs);
    h.key(Qt::Key_Return);
    QCOMPARE(h.bound, kFirst + item + u"\n- "_qs + kWorld + u'\n');
}

void tst_righttoleft::drawnBulletStaysInTheColumn()
{
    // Outside the caret's paragraph the typed "-" is drawn as "•": in an
    // Arabic item that is at the column's right edge, not past it.
    EditorHarness h(kFirst + u"- "_qs + kMarhaba + u"\n- English item"_qs);
    h.setCaret(2);
    QCOMPARE(h.coordinator->blockStyleAt(int(kFirst.size()))->bulletAt, 0);
    const QImage image = h.view->viewport()->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const qreal inset = h.view->columnLayout()->horizontalInset();
    const int scroll = h.view->verticalScrollBar()->value();
    for (const int b : {1, 2}) {
        const Geometry g = geometryOf(h, b);
        const QRect band = QRectF(0, g.block.top() - scroll, h.view->viewport()->width(), g.block.height() - 6)
                               .toAlignedRect();
        const QRect pixels(QPoint(int(band.left() * dpr), int(band.top() * dpr)),
                           QPoint(int(band.right() * dpr), int(band.bottom() * dpr)));
        const int ground = Pixels::luma(Pixels::background(image, pixels));
        int left = -1;
        int right = -1;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                if (std::abs(Pixels::luma(image.pixel(x, y)) - ground) > 40) {
                    left = left < 0 ? x : std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY(right > 0);
        const qreal columnLeft = inset * dpr;
        const qreal columnRight = (inset + g.columnWidth) * dpr;
        if (b == 1) {
            QVERIFY2(right <= columnRight + 1 && right >= columnRight - 12 * dpr,
                     qPrintable(u"ink ends at %1, column at %2"_qs.arg(right).arg(columnRight)));
        } else {
            QVERIFY2(left >= columnLeft - 1 && left <= columnLeft + 12 * dpr,
                     qPrintable(u"ink starts at %1, column at %2"_qs.arg(left).arg(columnLeft)));
        }
    }
}

void tst_righttoleft::sameSideAsOnThePrintedPage()
{
    const QStringList lines{kEnglish, kHebrew, u"- "_qs + kMarhaba, u"## "_qs + kTitle,
                            u"[123](https://example.com) "_qs + kShalom, u"[123](javascript:x) "_qs + kShalom,
                            u"**"_qs + kShalom + u"** and more"_qs, u"1234"_qs, u"1. English"_qs};
    const QString note = lines.join(u'\n');
    EditorHarness h(note);
    h.setCaret(int(note.size()));
    const auto printed = ExportRenderer::render(note, u"New York"_qs, 17);
    QTextBlock page = printed->begin();
    for (int i = 0; i < lines.size(); ++i, page = page.next()) {
        QVERIFY(page.isValid());
        const Geometry g = geometryOf(h, i);
        const bool rightToLeft = g.layout->textOption().textDirection() == Qt::RightToLeft;
        QCOMPARE(page.textDirection() == Qt::RightToLeft, rightToLeft);
        // And the text stands on that side.
        const QRectF ink = g.layout->lineAt(0).naturalTextRect();
        QVERIFY2(rightToLeft ? qAbs(ink.right() - g.columnWidth) <= 1 : ink.left() <= 1, qPrintable(lines[i]));
    }
}

QTEST_MAIN(tst_righttoleft)
#include "tst_righttoleft.moc"
