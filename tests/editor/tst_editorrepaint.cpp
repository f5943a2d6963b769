// What the editor repaints after an edit or a caret move: the paragraphs
// that changed (and all below them when they changed height), never the
// whole view for a keystroke, and always enough that the window shows what
// a full repaint would show.
#include "EditorHarness.h"
#include "support/AnimationClock.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <functional>

namespace {

// Collects the regions the viewport is asked to paint.
class PaintRecorder : public QObject
{
public:
    QRegion painted;
    QList<QRegion> regions;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            regions.append(static_cast<QPaintEvent *>(event)->region());
        }
        return QObject::eventFilter(watched, event);
    }
};

using EditorAction = std::function<void(EditorHarness &)>;

// 40 short paragraphs; those at 5 and 14 hold markers that show only while
// the caret is in them, the one at 11 is a list item whose bullet is drawn
// as "•" while the caret is elsewhere.
QString fixture()
{
    QString text;
    for (int i = 0; i < 40; ++i) {
        if (i == 11)
            text += QStringLiteral("- item %1 of a list\n").arg(i);
        else if (i == 5 || i == 14)
            text += QStringLiteral("Paragraph %1 with **bold** and *italic* words\n").arg(i);
        else
            text += QStringLiteral("Paragraph %1 of the note\n").arg(i);
    }
    return text;
}

int startOf(EditorHarness &h, int paragraph)
{
    return h.doc()->findBlockByNumber(paragraph).position();
}

int endOf(EditorHarness &h, int paragraph)
{
    const QTextBlock b = h.doc()->findBlockByNumber(paragraph);
    return b.position() + b.length() - 1;
}

} // namespace

Q_DECLARE_METATYPE(EditorAction)

class tst_editorrepaint : public QObject
{
    Q_OBJECT

    int m_flash = 0;
    // The view's scroll bar shows when the view appears or scrolls and fades
    // out a while later: pictures taken a moment apart would differ by it
    // whenever the machine was slow between them. Its fade follows this
    // clock, which the tests advance where they mean time to pass.
    AnimationClock *m_clock = nullptr;

    static QRect paragraphRect(EditorHarness &h, int paragraph)
    {
        const QRectF r = h.view->columnLayout()->blockBoundingRect(h.doc()->findBlockByNumber(paragraph));
        return r.translated(0, -h.view->verticalScrollBar()->value()).toAlignedRect();
    }

    static QImage shown(EditorHarness &h)
    {
        return h.window.screen()->grabWindow(h.window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // A picture of the window with the scroll bar's area blanked: what the
    // text shows, for pictures between which the bar may have faded.
    static QImage withoutBar(EditorHarness &h, QImage image)
    {
        const QScrollBar *bar = h.view->verticalScrollBar();
        QPainter(&image).fillRect(QRect(bar->mapTo(&h.window, QPoint(0, 0)), bar->size()), Qt::magenta);
        return image;
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        m_clock = new AnimationClock(this);
        m_flash = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0); // the caret stays on, so pictures compare
    }
    void cleanupTestCase() { QApplication::setCursorFlashTime(m_flash); }

    void editRepaintsFromTheChangedParagraph_data()
    {
        QTest::addColumn<int>("caretParagraph");
        QTest::addColumn<EditorAction>("action");
        // Paragraphs (numbered after the action) that must be repainted
        // whole, the first of those repainted down to the bottom of the
        // view (-1: none), and paragraphs that must not be touched.
        QTest::addColumn<QList<int>>("repainted");
        QTest::addColumn<int>("downFrom");
        QTest::addColumn<QList<int>>("untouched");

        QTest::newRow("a letter in a paragraph")
            << 8 << EditorAction([](EditorHarness &h) { h.type(QStringLiteral("x")); }) << QList<int>{8} << -1
            << QList<int>{2, 7, 9, 12};
        QTest::newRow("Enter splits a paragraph")
            << 8 << EditorAction([](EditorHarness &h) { h.key(Qt::Key_Return); }) << QList<int>{9} << 9
            << QList<int>{2, 7};
        QTest::newRow("Backspace joins two paragraphs")
            << 9 << EditorAction([](EditorHarness &h) {
                   h.setCaret(startOf(h, 9));
                   h.key(Qt::Key_Backspace);
               })
            << QList<int>{8} << 8 << QList<int>{2, 7};
        QTest::newRow("a paste that wraps the paragraph")
            << 8 << EditorAction([](EditorHarness &h) {
                   h.view->insertPlainText(QStringLiteral(" and then a long run of words that cannot fit on the "
                                                          "line of the column and has to wrap onto the next one"));
               })
            << QList<int>{8} << 9 << QList<int>{2, 7};
        QTest::newRow("caret into a paragraph with markers")
            << 14 << EditorAction([](EditorHarness &h) { h.setCaret(startOf(h, 5) + 3); }) << QList<int>{5, 14}
            << -1 << QList<int>{2, 8, 11, 16};
        QTest::newRow("caret out of a list item")
            << 11 << EditorAction([](EditorHarness &h) { h.setCaret(startOf(h, 8) + 3); }) << QList<int>{8, 11}
            << -1 << QList<int>{2, 9, 13, 16};
        QTest::newRow("caret into a list item")
            << 8 << EditorAction([](EditorHarness &h) { h.setCaret(endOf(h, 11)); }) << QList<int>{8, 11} << -1
            << QList<int>{2, 9, 13, 16};
        QTest::newRow("caret within its paragraph")
            << 14 << EditorAction([](EditorHarness &h) { h.setCaret(startOf(h, 14) + 2); }) << QList<int>{}
            << -1 << QList<int>{2, 5, 8, 11, 16};
    }

    void editRepaintsFromTheChangedParagraph()
    {
        QFETCH(int, caretParagraph);
        QFETCH(EditorAction, action);
        QFETCH(QList<int>, repainted);
        QFETCH(int, downFrom);
        QFETCH(QList<int>, untouched);

        EditorHarness h(fixture());
        h.setCaret(endOf(h, caretParagraph));
        h.view->viewport()->repaint();
        settle();
        PaintRecorder recorder;
        h.view->viewport()->installEventFilter(&recorder);

        action(h);
        settle();
        h.view->viewport()->removeEventFilter(&recorder);

        const QRect viewport = h.view->viewport()->rect();
        QVERIFY(recorder.painted != QRegion(viewport));
        for (int p : repainted)
            QVERIFY2((QRegion(paragraphRect(h, p).intersected(viewport)) - recorder.painted).isEmpty(),
                     qPrintable(QStringLiteral("paragraph %1 not repainted").arg(p)));
        if (downFrom >= 0) {
            QRect below = paragraphRect(h, downFrom);
            below.setBottom(viewport.bottom());
            below.setLeft(viewport.left());
            below.setRight(viewport.right());
            QVERIFY((QRegion(below) - recorder.painted).isEmpty());
        }
        // (A few pixels at a neighbour's edge may be repainted: glyphs can
        // reach beyond their line.)
        for (int p : untouched)
            QVERIFY2(!recorder.painted.intersects(paragraphRect(h, p).adjusted(0, 4, 0, -4)),
                     qPrintable(QStringLiteral("paragraph %1 repainted").arg(p)));

        // What the window shows is what a full repaint shows.
        const QImage partial = shown(h);
        h.view->viewport()->repaint();
        settle();
        QCOMPARE(partial, shown(h));
    }

    void restyleUnderTheFades()
    {
        // The caret's paragraph restyled while it lies under the top fade
        // (the caret went elsewhere), then one under the bottom fade.
        EditorHarness h(fixture());
        h.view->resize(h.view->width(), 500);
        settle();
        QScrollBar *bar = h.view->verticalScrollBar();
        for (const bool top : {true, false}) {
            h.setCaret(endOf(h, 14));
            const int fade = top ? 48 : 64;
            const QRect block = paragraphRect(h, 14).translated(0, bar->value());
            // Scrolled so that the paragraph lies within the fade.
            bar->setValue(top ? block.top() - 10 : block.bottom() - h.view->viewport()->height() + 10);
            settle();
            const QRect inView = paragraphRect(h, 14);
            const int edge = top ? 0 : h.view->viewport()->height();
            QVERIFY(std::abs((top ? inView.top() : inView.bottom()) - edge) < fade);
            h.view->viewport()->repaint();
            settle();
            PaintRecorder recorder;
            h.view->viewport()->installEventFilter(&recorder);
            const int middle = h.doc()->findBlock(h.view->cursorForPosition(h.view->viewport()->rect().center())
                                                      .position())
                                   .blockNumber();
            QVERIFY(middle != 14);
            h.setCaret(startOf(h, middle) + 2);
            settle();
            h.view->viewport()->removeEventFilter(&recorder);
            QCOMPARE(bar->value(), top ? block.top() - 10 : block.bottom() - h.view->viewport()->height() + 10);
            QVERIFY(recorder.painted.intersects(inView));
            QVERIFY(recorder.painted != QRegion(h.view->viewport()->rect()));
            const QImage partial = shown(h);
            h.view->viewport()->repaint();
            settle();
            QCOMPARE(partial, shown(h));
        }
    }

    void scrollingToNewParagraphsPaintsOnce()
    {
        // Paragraphs never drawn before carry an estimated height until the
        // paint lays them out; the paint that does so covers all they move.
        QString text;
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("Paragraph %1 of a long note, with words enough to wrap in the column now and "
                                   "then when the numbers get long: %2\n")
                        .arg(i)
                        .arg(QString(i % 7, QLatin1Char('x')).repeated(i % 5 + 1));
        EditorHarness h(text);
        settle();
        QScrollBar *bar = h.view->verticalScrollBar();
        for (const int step : {1, 3, 2}) {
            PaintRecorder recorder;
            h.view->viewport()->installEventFilter(&recorder);
            bar->setValue(bar->value() + step * h.view->viewport()->height());
            settle();
            h.view->viewport()->removeEventFilter(&recorder);
            // (The scroll bar beside the text may repaint on its own.)
            const qreal inset = h.view->columnLayout()->horizontalInset();
            const QRect column(int(inset), 0, h.view->viewport()->width() - 2 * int(inset),
                               h.view->viewport()->height());
            const auto reachesText = [&](const QRegion &r) { return r.intersects(column); };
            QCOMPARE(std::count_if(recorder.regions.begin(), recorder.regions.end(), reachesText), 1);
            const QRect textArea(h.view->viewport()->mapTo(&h.window, column.topLeft()), column.size());
            const QImage scrolled = shown(h).copy(textArea);
            h.view->viewport()->repaint();
            settle();
            QCOMPARE(scrolled, shown(h).copy(textArea));
        }
    }

    void layoutWithoutAViewRepaintsWhatMoves()
    {
        // A layout drawn in part, by a caller that never told it the view's
        // height: a paragraph laid out for the first time moves those below
        // it, and they must be repainted.
        QTextDocument doc;
        auto *layout = new ColumnDocumentLayout(&doc);
        doc.setDocumentLayout(layout);
        doc.setPageSize(QSizeF(300, 100000));
        QString text;
        for (int i = 0; i < 30; ++i)
            text += QStringLiteral("A paragraph that is long enough to wrap over several lines of a narrow "
                                   "column, number %1\n")
                        .arg(i);
        doc.setPlainText(text);
        QCoreApplication::processEvents();
        QList<QRectF> updates;
        connect(layout, &QAbstractTextDocumentLayout::update, this, [&](const QRectF &r) { updates.append(r); });
        const QRectF firstBefore = QRectF(0, 0, 300, 40);
        QImage image(300, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = firstBefore;
        layout->draw(&painter, context);
        painter.end();
        QCoreApplication::processEvents();
        const QRectF second = layout->blockBoundingRect(doc.findBlockByNumber(1));
        QVERIFY(std::any_of(updates.begin(), updates.end(), [&](const QRectF &r) {
            return r.top() <= second.top() && r.bottom() >= second.bottom() + 1000;
        }));
    }

    void ghostTextShowsAndGoes_data()
    {
        QTest::addColumn<QString>("ghost");
        QTest::addColumn<QList<int>>("untouched");
        QTest::newRow("on the caret's line") << QStringLiteral(" and what comes next") << QList<int>{2, 7, 9, 12};
        // A ghost that wraps moves the paragraphs below it.
        QTest::newRow("wrapping") << QStringLiteral(" and then much more than one line of the column can hold, so "
                                                    "that the suggestion wraps onto a second line below")
                                  << QList<int>{2, 7};
    }

    void ghostTextShowsAndGoes()
    {
        QFETCH(QString, ghost);
        QFETCH(QList<int>, untouched);
        EditorHarness h(fixture());
        h.setCaret(endOf(h, 8));
        h.view->viewport()->repaint();
        settle();
        const QImage before = shown(h);
        PaintRecorder recorder;
        h.view->viewport()->installEventFilter(&recorder);
        h.coordinator->showGhost(ghost, endOf(h, 8));
        settle();
        // Only the paragraph that shows the ghost is repainted.
        QVERIFY(!recorder.painted.isEmpty());
        for (int p : untouched)
            QVERIFY2(!recorder.painted.intersects(paragraphRect(h, p).adjusted(0, 4, 0, -4)),
                     qPrintable(QStringLiteral("paragraph %1 repainted").arg(p)));
        const QImage withGhost = shown(h);
        QVERIFY(withGhost != before);
        h.view->viewport()->repaint();
        settle();
        QCOMPARE(withGhost, shown(h));
        // The ghost stays a while; the scroll bar fades out meanwhile (and
        // did at any time on a busy machine).
        m_clock->pass(1000);
        QVERIFY(shown(h) != withGhost);
        QCOMPARE(withoutBar(h, shown(h)), withoutBar(h, withGhost));

        recorder.painted = QRegion();
        h.coordinator->dismissGhost();
        settle();
        h.view->viewport()->removeEventFilter(&recorder);
        QVERIFY(!recorder.painted.isEmpty());
        for (int p : untouched)
            QVERIFY2(!recorder.painted.intersects(paragraphRect(h, p).adjusted(0, 4, 0, -4)),
                     qPrintable(QStringLiteral("paragraph %1 repainted").arg(p)));
        const QImage dismissed = shown(h);
        QCOMPARE(withoutBar(h, dismissed), withoutBar(h, before));
        h.view->viewport()->repaint();
        settle();
        QCOMPARE(dismissed, shown(h));
    }
};

QTEST_MAIN(tst_editorrepaint)
#include "tst_editorrepaint.moc"
