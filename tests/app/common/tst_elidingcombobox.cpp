#include "app/common/ElidingComboBox.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QTest>

class TestElidingComboBox : public QObject
{
    Q_OBJECT

private slots:
    // The closed box is as wide as its characters ask, whatever entries it
    // holds: a longer entry changes neither its hint nor its least size.
    void widthDoesNotFollowTheEntries()
    {
        ElidingComboBox box(22);
        box.addItem(QStringLiteral("Georgia"));
        const QSize hint = box.sizeHint();
        const QSize least = box.minimumSizeHint();
        QVERIFY(hint.width() >= 22 * box.fontMetrics().horizontalAdvance(QLatin1Char('X')));
        box.addItem(QStringLiteral("Noto Sans Egyptian Hieroglyphs Condensed ExtraBold Italic"));
        QCOMPARE(box.sizeHint(), hint);
        QCOMPARE(box.minimumSizeHint(), least);
        ElidingComboBox wider(30);
        QVERIFY(wider.sizeHint().width() > hint.width());
    }

    // A current entry longer than the box is drawn shortened with "…" and
    // whole once there is room; currentText() keeps it whole either way.
    void longCurrentEntryIsShortened()
    {
        const QString name = QStringLiteral("Noto Sans Egyptian Hieroglyphs Condensed ExtraBold Italic");
        ElidingComboBox box(12);
        box.addItems({QStringLiteral("Inter"), name});
        box.resize(box.sizeHint());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.shownText(), QStringLiteral("Inter"));
        box.setCurrentIndex(1);
        QCOMPARE(box.currentText(), name);
        const QString shown = box.shownText();
        QVERIFY2(shown.endsWith(QChar(0x2026)) && name.startsWith(shown.chopped(1)), qPrintable(shown));
        QVERIFY(shown.size() > 2);
        box.resize(box.fontMetrics().horizontalAdvance(name) + box.sizeHint().width(), box.height());
        QCOMPARE(box.shownText(), name);
    }

    // The open list is wide enough for its widest entry, and stays on the
    // screen when that entry is wider than the screen.
    void openListFitsItsEntries_data()
    {
        QTest::addColumn<int>("repeats");
        QTest::newRow("wider than the box") << 1;
        QTest::newRow("wider than the screen") << 80;
    }

    void openListFitsItsEntries()
    {
        QFETCH(int, repeats);
        const QString name = QStringLiteral("Noto Sans Egyptian Hieroglyphs ").repeated(repeats);
        QWidget window;
        auto *box = new ElidingComboBox(12, &window);
        box->addItems({QStringLiteral("Inter"), name});
        window.resize(400, 200);
        box->move(20, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->showPopup();
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        const QRect popup = list->window()->geometry();
        const QRect screen = list->window()->screen()->availableGeometry();
        QVERIFY2(screen.contains(popup), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(popup.x()).arg(popup.y())
                                                       .arg(popup.width()).arg(popup.height())));
        if (repeats == 1) {
            QVERIFY(popup.width() > box->width());
            QVERIFY(list->viewport()->width() >= list->sizeHintForColumn(0));
            QCOMPARE(popup.left(), box->mapToGlobal(QPoint(0, 0)).x()); // still under the box
        } else {
            QCOMPARE(popup.width(), screen.width());
        }
        box->hidePopup();
    }
};

QTEST_MAIN(TestElidingComboBox)
#include "tst_elidingcombobox.moc"
