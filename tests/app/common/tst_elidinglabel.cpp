/*
 * Tests ElidingLabel: at a width given as a share of its text's own advance, the drawn text keeps
 * the expected start and end, fits the width, and is whole only when the share reaches 1. A second
 * test checks that the label, placed in a cramped row, gives up its width and elides.
 */
#include "app/common/ElidingLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QTest>

class TestElidingLabel : public QObject
{
    Q_OBJECT

private slots:
    // Shortened only when narrower than its text, and then where the owner
    // chose; text() keeps the whole text either way.
    void shortensWhereItWasAsked_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("widthShare"); // of the text's own width
        QTest::addColumn<QString>("keptStart");
        QTest::addColumn<QString>("keptEnd");
        const QString path = QStringLiteral("~/Cloud/Some very long folder name for the notes/Vellomar");
        const QString hint = QStringLiteral("Suggestions need a Mac with Apple silicon.");
        // At half width, middle elision keeps both the path's head and the folder name at its end.
        QTest::newRow("middle, narrow") << int(Qt::ElideMiddle) << path << 0.5 << "~/C" << "Vellomar";
        QTest::newRow("middle, room enough") << int(Qt::ElideMiddle) << path << 1.2 << path << path;
        // An empty keptEnd always matches, since right elision drops the tail.
        QTest::newRow("end, narrow") << int(Qt::ElideRight) << hint << 0.5 << "Sugg" << "";
        QTest::newRow("end, room enough") << int(Qt::ElideRight) << hint << 1.2 << hint << hint;
        // The width comes from the raw string's advance, so the text fits whole only if the tags
        // are drawn as characters.
        QTest::newRow("markup stays text") << int(Qt::ElideRight) << "<b>Bold</b> notes" << 1.2 << "<b>Bold</b> notes"
                                           << "<b>Bold</b> notes";
    }

    void shortensWhereItWasAsked()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(double, widthShare);
        QFETCH(QString, keptStart);
        QFETCH(QString, keptEnd);
        ElidingLabel label{Qt::TextElideMode(mode)};
        label.setText(text);
        // Truncated to whole pixels: a 300 px text at 0.5 gives 150.
        const int width = int(label.fontMetrics().horizontalAdvance(text) * widthShare);
        // The hint's height keeps the height out of the test, so only the width decides what is
        // shown.
        label.resize(width, label.sizeHint().height());
        const QString shown = label.shownText();
        QCOMPARE(label.text(), text);
        QVERIFY2(shown.startsWith(keptStart), qPrintable(shown));
        QVERIFY2(shown.endsWith(keptEnd), qPrintable(shown));
        QCOMPARE(shown == text, widthShare >= 1);
        QVERIFY(label.fontMetrics().horizontalAdvance(shown) <= width);
    }

    // A row short of room takes its width from the label first.
    void givesWayInARow()
    {
        QWidget row;
        auto *layout = new QHBoxLayout(&row);
        auto *label = new ElidingLabel(Qt::ElideRight, &row);
        label->setText(QStringLiteral("Suggestions need a Mac with Apple silicon."));
        layout->addWidget(label);
        // A zero least width lets the layout shrink the label below its text.
        QCOMPARE(label->minimumSizeHint().width(), 0);
        // Margins plus 40 leave the label at most 40 px.
        row.resize(layout->contentsMargins().left() + layout->contentsMargins().right() + 40, 30);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QVERIFY(label->width() <= 40);
        QVERIFY(label->shownText() != label->text());
    }
};

QTEST_MAIN(TestElidingLabel)
#include "tst_elidinglabel.moc"
