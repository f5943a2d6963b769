// The column text view: centring, Ctrl-click on links, the find hook, and
// the find and replace bar.
#include "EditorHarness.h"

#include "editor/FindBar.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedDialogs.h"
#include "support/OpenerScript.h"
#include "support/Pixels.h"

#include <QLineEdit>
#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>
#include <QStyleOptionSlider>

// QtTest runs these slots in declaration order, so caretIsDrawnInTheAccentColour runs last even
// though its _data slot is listed earlier.
class tst_centeringtextview : public QObject
{
    Q_OBJECT

private slots:
    void columnInset_data();
    void columnInset();
    void insetMovesOnlyBeyondHalfAPixel();
    void ctrlClickOpensLinkWithoutMovingCaret();
    void refusedLinkOpensNothing();
    void ctrlClickTellsWhenNothingOpensTheLink();
    void hookRunsBeforeEveryFindAction();
    void findIgnoresCaseAndWraps();
    void replaceAndReplaceAllAreUndoable();
    void useSelectionForFind();
    void incrementalFindAndMenuEntry();
    void textFadesAtTheEdges();
    void caretIsDrawnInTheAccentColour_data();
    void caretKeptClearOfInsetsAndFades_data();
    void caretKeptClearOfInsetsAndFades();
    void caretStaysClearAfterResize_data();
    void caretStaysClearAfterResize();
    void scrollBarOverlaysTheText();
    void findBarKeepsItsPlaces();
    void scrollThumbStandsOutInBothSchemes_data();
    void scrollThumbStandsOutInBothSchemes();
    void caretIsDrawnInTheAccentColour();

private:
    // A long note: numbered paragraphs, every fourth one long enough to
    // wrap in the column.
    static QString longNote()
    {
        // 240 lines. Lines i = 3, 7, 11, … add the 20-character phrase eight times, 160 extra
        // characters each. The text ends with a newline, so the last block is empty.
        QString text;
        for (int i = 0; i < 240; ++i) {
            text += u"Paragraph %1"_qs.arg(i);
            if (i % 4 == 3)
                text += u" that goes on and on"_qs.repeated(8);
            text += u'\n';
        }
        return text;
    }
    // The caret line lies below the top inset (52) and the top fade (48),
    // and above the bottom inset (132) and the bottom fade (64), as drawn.
    static QString caretClearance(EditorHarness &h)
    {
        h.grab(); // lays out and paints what is on screen
        const QRect r = h.view->cursorRect();
        const int height = h.view->viewport()->height();
        // Only the insets are tested, because each is wider than the fade beside it (52 > 48, 132
        // > 64), so a caret clear of the insets is clear of the fades too.
        if (r.top() >= 52 && r.top() + r.height() <= height - 132)
            return {};
        // Returns a description rather than a bool, so a failing QCOMPARE with an empty string
        // prints where the caret was.
        return u"caret %1..%2 outside 52..%3"_qs.arg(r.top()).arg(r.top() + r.height()).arg(height - 132);
    }
    QPoint pointOf(EditorHarness &h, int position)
    {
        QTextCursor c(h.doc());
        c.setPosition(position);
        const QRect r = h.view->cursorRect(c);
        // Three pixels right of the caret's left edge lands inside the character at that position
        // rather than on its border.
        return QPoint(r.left() + 3, r.center().y());
    }
};

// The inset is half the room left beside the 700-pixel column, but never below 40. So (800 − 700)
// / 2 = 50 and (1000 − 700) / 2 = 150; at 780 half would be 40, and at 500 it would be negative,
// so both rows get 40.
void tst_centeringtextview::columnInset_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("inset");
    QTest::newRow("narrow") << 500.0 << 40.0;
    QTest::newRow("780") << 780.0 << 40.0;
    QTest::newRow("800") << 800.0 << 50.0;
    QTest::newRow("1000") << 1000.0 << 150.0;
}

void tst_centeringtextview::columnInset()
{
    QFETCH(qreal, width);
    QFETCH(qreal, inset);
    CenteringTextView view;
    // A fresh view has a 700-pixel column, and its vertical inset stays 12 whatever the width.
    QCOMPARE(view.columnWidth(), 700.0);
    view.updateColumnInset(width);
    QCOMPARE(view.columnLayout()->horizontalInset(), inset);
    QCOMPARE(view.columnLayout()->verticalInset(), 12.0);
}

void tst_centeringtextview::insetMovesOnlyBeyondHalfAPixel()
{
    CenteringTextView view;
    view.updateColumnInset(1000);
    view.updateColumnInset(1001); // would be 150.5
    // A change of exactly half a pixel does not move the inset; a whole pixel does.
    QCOMPARE(view.columnLayout()->horizontalInset(), 150.0);
    view.updateColumnInset(1002); // 151
    QCOMPARE(view.columnLayout()->horizontalInset(), 151.0);
    // In a shown view the text starts at the inset.
    EditorHarness h(u"text"_qs);
    h.window.resize(1000, 600);
    // Compares against the live viewport width, not the window width, and QTRY waits until the
    // resize has reached the layout.
    QTRY_COMPARE(h.view->columnLayout()->horizontalInset(), qMax<qreal>(40, (h.view->viewport()->width() - 700) / 2.0));
    // The caret at position 0 sits at the inset, rounded to whole pixels.
    QCOMPARE(h.view->cursorRect().left(), qRound(h.view->columnLayout()->horizontalInset()));
}

void tst_centeringtextview::ctrlClickOpensLinkWithoutMovingCaret()
{
    RecordingDesktop desktop;
    EditorHarness h(u"see [site](example.com) now\nsecond line"_qs);
    h.setCaret(30);
    const QPoint onLink = pointOf(h, 6);
    QTest::mouseClick(h.view->viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
    QCOMPARE(desktop.openedUrls, QList<QUrl>{QUrl(u"https://example.com"_qs)});
    // Ctrl-click leaves the caret at 30 and selects nothing.
    QCOMPARE(h.caret(), 30);
    QVERIFY(!h.view->textCursor().hasSelection());
    // Without Ctrl the click only moves the caret.
    QTest::mouseClick(h.view->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(h, 20));
    QCOMPARE(desktop.openedUrls.size(), 1);
    // A plain click at 20, inside the link target, opens nothing more and moves the caret onto the
    // first line, before 28.
    QVERIFY(h.caret() < 28);
}

void tst_centeringtextview::refusedLinkOpensNothing()
{
    RecordingDesktop desktop;
    // Caret 38 lies on the second line (the first line's newline is at 35), away from the click at
    // the "i" of "site".
    EditorHarness h(u"see [site](javascript:alert(1)) now\nsecond"_qs);
    h.setCaret(38);
    QTest::mouseClick(h.view->viewport(), Qt::LeftButton, Qt::ControlModifier, pointOf(h, 6));
    QVERIFY(desktop.openedUrls.isEmpty());
}

// The opener ran but nothing took the address (xdg-open exits 3): the
// alert gives the address.
void tst_centeringtextview::ctrlClickTellsWhenNothingOpensTheLink()
{
    // The scripted program exits with status 3, and setCurrent makes this Desktop the one the
    // Ctrl-click goes through.
    OpenerScript opener(3);
    Desktop desktop(opener.program());
    Desktop::setCurrent(&desktop);
    ScriptedDialogs dialogs;
    EditorHarness h(u"see [site](example.com) now\nsecond line"_qs);
    h.setCaret(30);
    QTest::mouseClick(h.view->viewport(), Qt::LeftButton, Qt::ControlModifier, pointOf(h, 6));
    // QTRY waits because the alert appears only after the program has run.
    QTRY_COMPARE(dialogs.alerts().size(), 1);
    QCOMPARE(opener.runs(), QList<QStringList>{{u"https://example.com"_qs}});
    QCOMPARE(dialogs.alerts().first().message, u"Vellomar couldn't open this address"_qs);
    QVERIFY(dialogs.alerts().first().informativeText.endsWith(u"\nhttps://example.com"_qs));
    QCOMPARE(h.caret(), 30);
}

void tst_centeringtextview::hookRunsBeforeEveryFindAction()
{
    EditorHarness h(u"alpha beta"_qs);
    FindBar bar(h.view);
    h.view->setFindBar(&bar);
    QStringList order;
    // Records on each call whether the bar was already visible, so the first entry shows the hook
    // ran before ShowFindInterface revealed the bar.
    h.view->beforeFind = [&] { order << (bar.isVisible() ? u"hook:shown"_qs : u"hook"_qs); };
    for (int action : {CenteringTextView::ShowFindInterface, CenteringTextView::ShowReplaceInterface,
                       CenteringTextView::NextMatch, CenteringTextView::PreviousMatch,
                       CenteringTextView::SetSearchString})
        h.view->performFindPanelAction(action);
    // One hook call for each of the five actions.
    QCOMPARE(order.size(), 5);
    QCOMPARE(order.first(), u"hook"_qs); // before the bar appeared
    bar.replace();
    bar.replaceAll();
    // replace() and replaceAll() from the bar run the hook too: two more calls.
    QCOMPARE(order.size(), 7);
}

void tst_centeringtextview::findIgnoresCaseAndWraps()
{
    // Matches of "alpha" span 0–5, 11–16 ("ALPHA") and 23–28 on the second line; the newline is at
    // 16.
    EditorHarness h(u"Alpha beta ALPHA\ngamma alpha"_qs);
    FindBar bar(h.view);
    h.view->setFindBar(&bar);
    bar.setSearchString(u"alpha"_qs);
    h.setCaret(0);
    const auto selection = [&] {
        const QTextCursor c = h.view->textCursor();
        return std::pair{c.selectionStart(), c.selectionEnd()};
    };
    h.view->performFindPanelAction(CenteringTextView::NextMatch);
    QCOMPARE(selection(), std::pair(0, 5));
    h.view->performFindPanelAction(CenteringTextView::NextMatch);
    QCOMPARE(selection(), std::pair(11, 16));
    h.view->performFindPanelAction(CenteringTextView::NextMatch);
    QCOMPARE(selection(), std::pair(23, 28));
    h.view->performFindPanelAction(CenteringTextView::NextMatch); // wraps
    QCOMPARE(selection(), std::pair(0, 5));
    h.view->performFindPanelAction(CenteringTextView::PreviousMatch); // wraps back
    QCOMPARE(selection(), std::pair(23, 28));
    // With case sensitivity on, only "ALPHA" at 11–16 matches: searching on from 23–28 wraps past
    // "Alpha" at 0.
    bar.setCaseSensitive(true);
    bar.setSearchString(u"ALPHA"_qs);
    h.view->performFindPanelAction(CenteringTextView::NextMatch);
    QCOMPARE(selection(), std::pair(11, 16));
    bar.setSearchString(u"missing"_qs);
    // findNext reports false when nothing matches, and no find step writes back to the bound
    // string.
    QVERIFY(!bar.findNext());
    QCOMPARE(h.writes, 0);
}

void tst_centeringtextview::replaceAndReplaceAllAreUndoable()
{
    // The \r\n in the bound text survives both replace and undo, as the comparisons below show.
    const QString text = u"alpha beta\r\nALPHA gamma alpha"_qs;
    EditorHarness h(text);
    FindBar bar(h.view);
    h.view->setFindBar(&bar);
    h.view->performFindPanelAction(CenteringTextView::ShowReplaceInterface);
    QVERIFY(bar.replaceVisible());
    bar.setSearchString(u"alpha"_qs);
    bar.setReplaceString(u"omega"_qs);
    h.setCaret(0);
    // With the caret at 0, replace changes only the first match.
    QVERIFY(bar.replace());
    QCOMPARE(h.bound, u"omega beta\r\nALPHA gamma alpha"_qs);
    h.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.bound, text);

    // Case is ignored again here, so "ALPHA" counts among the three replaced.
    QCOMPARE(bar.replaceAll(), 3);
    QCOMPARE(h.bound, u"omega beta\r\nomega gamma omega"_qs);
    h.key(Qt::Key_Z, Qt::ControlModifier); // all of them at once
    QCOMPARE(h.bound, text);
}

void tst_centeringtextview::useSelectionForFind()
{
    EditorHarness h(u"alpha beta gamma"_qs);
    FindBar bar(h.view);
    h.view->setFindBar(&bar);
    // Anchor 6 and caret 10 select "beta", which SetSearchString copies into the bar.
    h.setCaret(10, 6);
    h.view->performFindPanelAction(CenteringTextView::SetSearchString);
    QCOMPARE(bar.searchString(), u"beta"_qs);
}

void tst_centeringtextview::incrementalFindAndMenuEntry()
{
    EditorHarness h(u"one two three two"_qs);
    FindBar bar(h.view, &h.window);
    h.view->setFindBar(&bar);
    int hooks = 0;
    h.view->beforeFind = [&] { ++hooks; };
    // The Find menu reaches the view through its invokable action.
    QVERIFY(QMetaObject::invokeMethod(h.view, "performTextFinderAction", Q_ARG(int, CenteringTextView::ShowFindInterface)));
    QVERIFY(bar.isVisible());
    QCOMPARE(hooks, 1);
    // Typing into the search field finds as it goes.
    h.setCaret(5);
    // Showing the bar moved focus to a line edit, which is the search field.
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QTest::keyClicks(QApplication::focusWidget(), u"tw"_qs);
    // Text positions: "two" at 4–7 and again at 14–17. From caret 5, "tw" skips the match at 4,
    // which starts before the caret, and selects the one at 14.
    QCOMPARE(h.view->textCursor().selectionStart(), 14);
    QTest::keyClicks(QApplication::focusWidget(), u"o"_qs);
    // Typing "o" grows the current match in place instead of jumping on to another.
    QCOMPARE(h.view->textCursor().selectionStart(), 14);
    QCOMPARE(h.view->textCursor().selectedText(), u"two"_qs);
}

void tst_centeringtextview::textFadesAtTheEdges()
{
    QString text;
    // 200 lines of capital M's give dense ink across the whole viewport.
    for (int i = 0; i < 200; ++i)
        text += u"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM\n"_qs;
    EditorHarness h(text);
    h.view->verticalScrollBar()->setValue(400); // text under both edges
    // How much ink a band of rows of the text area holds (the scroll bar aside).
    auto ink = [&](const QImage &image, int from, int to) {
        // Rows are given in logical pixels and scaled by the device pixel ratio to index the
        // image.
        const int dpr = int(image.devicePixelRatio());
        const int width = h.view->viewport()->width() * dpr;
        // Only pixels darker than the background count, weighted by how much darker they are.
        const int background = qGray(image.pixel(2, 2)); // beside the column
        qint64 sum = 0;
        for (int y = from * dpr; y < to * dpr; ++y)
            for (int x = 0; x < width; ++x)
                sum += std::max(0, background - qGray(image.pixel(x, y)));
        return double(sum);
    };
    const QImage faded = h.grab().convertToFormat(QImage::Format_RGB32);
    // Switching the fade off redraws the same scroll position without fading, for comparison.
    h.view->setFadeMask(0, 0);
    const QImage plain = h.grab().convertToFormat(QImage::Format_RGB32);
    const int height = h.view->viewport()->height();
    // Both bands must hold ink when unfaded, or the ratios below would prove nothing.
    QVERIFY(ink(plain, 0, 48) > 0);
    QVERIFY(ink(plain, height - 64, height) > 0);
    // Less than two thirds of the ink over the top 48 and bottom 64 pixels;
    // the same in between.
    QVERIFY(ink(faded, 0, 48) < 0.67 * ink(plain, 0, 48));
    QVERIFY(ink(faded, height - 64, height) < 0.67 * ink(plain, height - 64, height));
    // Rows 60 to height − 76 sit 12 pixels inside each fade (48 + 12, 64 + 12) and must be drawn
    // identically.
    QCOMPARE(ink(faded, 60, height - 76), ink(plain, 60, height - 76));
}

void tst_centeringtextview::caretIsDrawnInTheAccentColour_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("accent");
    QTest::newRow("light") << QColor(0xF2, 0xF2, 0xF2) << QColor(0x1F, 0x6F, 0xE0);
    QTest::newRow("dark") << QColor(0x1E, 0x1E, 0x1E) << QColor(0x4C, 0x9A, 0xFF);
    // Over a background whose inverse is near the accent.
    QTest::newRow("inverse near accent") << QColor(0xE0, 0x90, 0x1F) << QColor(0x1F, 0x6F, 0xE0);
}

void tst_centeringtextview::caretIsDrawnInTheAccentColour()
{
    QFETCH(QColor, window);
    QFETCH(QColor, accent);
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0); // the caret stays on
    EditorHarness h(u"Some text\nand a second line"_qs);
    QPalette p = h.window.palette();
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Highlight, accent);
    h.window.setPalette(p);
    h.setCaret(4); // between two letters of the first line
    const QRect r = h.view->cursorRect();
    const QImage image = h.grab().convertToFormat(QImage::Format_RGB32);
    // Restored as soon as the image has been taken.
    QApplication::setCursorFlashTime(flash);
    const int dpr = int(image.devicePixelRatio());
    // The caret's column is the accent colour over the line's height.
    int accentRows = 0;
    // Four rows are skipped at each end of the caret rect, and rows > 10 below makes sure a real
    // height is still checked.
    const int rows = r.height() - 8;
    for (int y = r.top() + 4; y < r.top() + 4 + rows; ++y) {
        // cursorRect is in viewport coordinates but the image is of the whole view, so each point
        // is mapped to the view and scaled by dpr.
        const QPoint at = (h.view->viewport()->mapTo(h.view, QPoint(r.left(), y))) * dpr;
        if (QColor(image.pixel(at)) == accent)
            ++accentRows;
    }
    QVERIFY(rows > 10);
    QCOMPARE(accentRows, rows);
    // Only the caret (at most two pixels wide) is drawn in the accent colour.
    int accentPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            accentPixels += QColor(image.pixel(x, y)) == accent;
    // Two columns over (r.height() + 2) rows, times dpr², bounds the accent pixels; any accent
    // drawn elsewhere pushes the count past it.
    QVERIFY(accentPixels <= (r.height() + 2) * 2 * dpr * dpr);
}

void tst_centeringtextview::caretKeptClearOfInsetsAndFades_data()
{
    QTest::addColumn<bool>("fromEnd");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("typed");
    // For each row: start at the top or after Ctrl+End, press the keys count times, checking
    // clearance after every key, then type.
    QTest::newRow("down 30 lines and type") << false << QList<int>{Qt::Key_Down} << 30 << u"typed"_qs;
    QTest::newRow("down by page") << false << QList<int>{Qt::Key_PageDown} << 6 << u"x"_qs;
    QTest::newRow("up from the end") << true << QList<int>{Qt::Key_Up} << 60 << u"x"_qs;
    QTest::newRow("up by page from the end") << true << QList<int>{Qt::Key_PageUp} << 6 << u"x"_qs;
    QTest::newRow("new lines at the end") << true << QList<int>{Qt::Key_Return} << 12 << u"more"_qs;
    // Down, Down, Up repeated 40 times nets 40 lines down.
    QTest::newRow("down and back up") << false << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 40 << u"x"_qs;
}

void tst_centeringtextview::caretKeptClearOfInsetsAndFades()
{
    QFETCH(bool, fromEnd);
    QFETCH(QList<int>, keys);
    QFETCH(int, count);
    QFETCH(QString, typed);
    EditorHarness h(longNote());
    if (fromEnd)
        h.key(Qt::Key_End, Qt::ControlModifier);
    // From the end the view must already have scrolled; from the top any value is accepted.
    QVERIFY(h.view->verticalScrollBar()->value() > 0 || !fromEnd);
    QCOMPARE(caretClearance(h), QString());
    for (int i = 0; i < count; ++i) {
        for (int key : keys) {
            h.key(Qt::Key(key));
            QCOMPARE(caretClearance(h), QString());
        }
    }
    h.type(typed);
    QCOMPARE(caretClearance(h), QString());
    // The view scrolled to keep the caret clear, not the other way round.
    QVERIFY(h.view->verticalScrollBar()->value() > 0);
}

void tst_centeringtextview::caretStaysClearAfterResize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("lower") << QSize(900, 420);
    QTest::newRow("narrower: lines wrap again") << QSize(520, 700);
    QTest::newRow("wider: lines unwrap") << QSize(1500, 700);
    QTest::newRow("smaller both ways") << QSize(560, 450);
}

void tst_centeringtextview::caretStaysClearAfterResize()
{
    QFETCH(QSize, size);
    EditorHarness h(longNote());
    // 80 lines down takes the caret well into the note, so the view has scrolled before the
    // resize.
    for (int i = 0; i < 80; ++i)
        h.key(Qt::Key_Down);
    QCOMPARE(caretClearance(h), QString());
    const int caret = h.caret();
    h.window.resize(size);
    // QTRY waits until the view has the new size; processEvents then runs the relayout and
    // scrolling that follow it.
    QTRY_COMPARE(h.view->size(), size);
    QCoreApplication::processEvents();
    // The resize moves the view, never the caret's position in the text.
    QCOMPARE(h.caret(), caret);
    QCOMPARE(caretClearance(h), QString());
    // A caret the reader scrolled away from does not pull the view back.
    h.view->verticalScrollBar()->setValue(0);
    h.window.resize(QSize(800, 640));
    QTRY_COMPARE(h.view->size(), QSize(800, 640));
    QCoreApplication::processEvents();
    // With the caret out of view, the resize leaves the scroll value at 0.
    QCOMPARE(h.view->verticalScrollBar()->value(), 0);
}

void tst_centeringtextview::scrollBarOverlaysTheText()
{
    EditorHarness brief(u"A short note"_qs);
    EditorHarness full(longNote());
    // brief has nothing to scroll and full does, so equal viewport widths, insets and caret
    // positions show the bar takes no space.
    QVERIFY(full.view->verticalScrollBar()->maximum() > 0);
    // The bar takes no room from the text: the column stays where it is.
    QCOMPARE(full.view->viewport()->width(), full.view->width());
    QCOMPARE(full.view->viewport()->width(), brief.view->viewport()->width());
    QCOMPARE(full.view->columnLayout()->horizontalInset(), brief.view->columnLayout()->horizontalInset());
    QCOMPARE(full.view->cursorRect().left(), brief.view->cursorRect().left());

    // How many pixels of the bar's strip differ from the background.
    QScrollBar *bar = full.view->verticalScrollBar();
    auto barInk = [&] {
        const QImage image = full.grab().convertToFormat(QImage::Format_RGB32);
        const int dpr = int(image.devicePixelRatio());
        // Pixel (2, 2) is background; every pixel in the bar's strip that differs from it counts.
        const QRgb background = image.pixel(2, 2);
        const QRect strip(bar->mapTo(full.view, QPoint(0, 0)), bar->size());
        int ink = 0;
        // QRect bottom() and right() are inclusive, hence <=.
        for (int y = strip.top() * dpr; y <= strip.bottom() * dpr; ++y)
            for (int x = strip.left() * dpr; x <= strip.right() * dpr; ++x)
                ink += image.pixel(x, y) != background;
        return ink;
    };
    QVERIFY(bar->width() > 0);
    // Hidden while nothing scrolls, shown while scrolling, hidden again.
    QTRY_COMPARE_WITH_TIMEOUT(barInk(), 0, 5000);
    // A vertical delta of −240, two notches of 120, scrolls down.
    QWheelEvent wheel(QPointF(200, 200), full.view->viewport()->mapToGlobal(QPointF(200, 200)), QPoint(),
                      QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(full.view->viewport(), &wheel);
    QVERIFY(bar->value() > 0);
    // (A faded bar is hidden: it comes back once the event loop lays it out.)
    QTRY_VERIFY_WITH_TIMEOUT(barInk() > 20, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(barInk(), 0, 5000);
    // Keeping the caret in view scrolls too, and shows the bar.
    full.key(Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(barInk() > 20, 5000);
}

// In a narrow bar the field keeps room for a word or two and every control
// stays whole; a status appearing ("4 replaced") moves nothing.
void tst_centeringtextview::findBarKeepsItsPlaces()
{
    EditorHarness h(u"alpha alpha\nalpha alpha"_qs);
    FindBar bar(h.view, &h.window);
    h.view->setFindBar(&bar);
    h.view->performFindPanelAction(CenteringTextView::ShowReplaceInterface);
    // The narrowest width the bar accepts, at its preferred height.
    bar.resize(bar.minimumSizeHint().width(), bar.sizeHint().height());
    QApplication::processEvents();
    auto *field = bar.findChild<QLineEdit *>();
    QVERIFY(field);
    // Room for the two words "alpha beta", measured in the field's own font.
    QVERIFY2(field->width() >= field->fontMetrics().horizontalAdvance(u"alpha beta"_qs),
             qPrintable(QString::number(field->width())));
    // Collects the geometry of every visible widget except labels, in bar coordinates; labels are
    // left out because the status text changes.
    auto places = [&] {
        QList<QRect> list;
        for (QWidget *w : bar.findChildren<QWidget *>())
            if (w->isVisible() && !qobject_cast<QLabel *>(w))
                list << QRect(w->mapTo(&bar, QPoint(0, 0)), w->size());
        return list;
    };
    // No visible button or label is squeezed below its minimum size hint.
    for (QWidget *w : bar.findChildren<QWidget *>())
        if (w->isVisible() && (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w)))
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(w->metaObject()->className()));
    bar.setSearchString(u"alpha"_qs);
    bar.setReplaceString(u"omega"_qs);
    QApplication::processEvents();
    const QList<QRect> before = places();
    // Four "alpha"s across two lines, all replaced.
    QCOMPARE(bar.replaceAll(), 4);
    QApplication::processEvents();
    QCOMPARE(places(), before);
    QLabel *status = nullptr;
    // Finds the status label by the text replaceAll put in it.
    for (QLabel *label : bar.findChildren<QLabel *>())
        if (label->text() == u"4 replaced"_qs)
            status = label;
    QVERIFY(status);
    // The status is wide enough to show its whole text.
    QVERIFY(status->width() >= status->fontMetrics().horizontalAdvance(status->text()));
    QVERIFY(!bar.findNext()); // "Not found"
    QApplication::processEvents();
    // The second status, after the failed search, also leaves every position unchanged.
    QCOMPARE(places(), before);
}

void tst_centeringtextview::scrollThumbStandsOutInBothSchemes_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor(0xF6, 0xF5, 0xF3) << QColor(0x1D, 0x1D, 0x1F);
    QTest::newRow("dark") << QColor(0x1F, 0x1F, 0x21) << QColor(0xE8, 0xE8, 0xEA);
}

// While the note scrolls, the thumb reads against the page in the light
// scheme as in the dark one.
void tst_centeringtextview::scrollThumbStandsOutInBothSchemes()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    EditorHarness h(longNote());
    QPalette p = h.window.palette();
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    // The palette set on the window reaches the view and its scroll bar as children.
    h.window.setPalette(p);
    QScrollBar *bar = h.view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    auto thumbContrast = [&] {
        const QImage image = h.grab().convertToFormat(QImage::Format_RGB32);
        const int dpr = int(image.devicePixelRatio());
        // The strip is taken in device pixels because inkContrast reads the image directly.
        const QRect strip(bar->mapTo(h.view, QPoint(0, 0)) * dpr, bar->size() * dpr);
        return Pixels::inkContrast(image, strip);
    };
    QWheelEvent wheel(QPointF(200, 200), h.view->viewport()->mapToGlobal(QPointF(200, 200)), QPoint(),
                      QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(h.view->viewport(), &wheel);
    QVERIFY(bar->value() > 0);
    // Sampled while the bar shows (it fades out once scrolling stops).
    int strongest = 0;
    // Keeps the highest contrast seen across repeated grabs, stopping once it reaches 45 or after
    // 3 s.
    QTest::qWaitFor([&] {
        strongest = std::max(strongest, thumbContrast());
        return strongest >= 45;
    }, 3000);
    QVERIFY2(strongest >= 45, qPrintable(QString::number(strongest)));
    // Still a bar without arrow buttons.
    QStyleOptionSlider option;
    // Builds the option a vertical scroll bar is drawn with, so the style can be asked where it
    // would put the arrows.
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    // Empty rects for both arrow sub-controls mean the style gives the bar no arrow buttons.
    for (const auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty());
}

// Creates the application object and runs every private slot, each _data slot feeding rows to its
// test.
QTEST_MAIN(tst_centeringtextview)
#include "tst_centeringtextview.moc"
