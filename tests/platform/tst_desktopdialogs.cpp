/*
 * Drives the real DesktopDialogs alert from a repeating 50 ms timer that finds the active modal
 * QMessageBox and acts on it. Each test starts its timer before the blocking alert call and stops
 * it afterwards. The first test checks which button index alert returns for a key press or a
 * click. The second checks that every text label in the box shows its text without rendering it as
 * markup.
 */
#include "platform/DesktopDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// The desktop's alerts, answered with the keyboard: Escape chooses the
// alert's cancelling button, Return its default (first) button.
class TestDesktopDialogs : public QObject
{
    Q_OBJECT
private slots:
    void keysChooseTheirButtons_data();
    void keysChooseTheirButtons();
    void textFromNotesIsShownAsItStands();
};

// Each row gives the button titles, the destructive and cancel indexes (-1 for none), the key (0
// for a click) and the index alert must return.
void TestDesktopDialogs::keysChooseTheirButtons_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("destructive");
    QTest::addColumn<int>("cancel");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("chosen");

    const QStringList change{"Move My Notes There", "Use That Folder As It Is", "Cancel"};
    // With no cancel index set, Escape is expected to return the last button, here "Cancel" at
    // index 2; Return gives index 0.
    QTest::newRow("change folder, escape") << change << -1 << -1 << int(Qt::Key_Escape) << 2;
    QTest::newRow("change folder, return") << change << -1 << -1 << int(Qt::Key_Return) << 0;
    QTest::newRow("change folder, click") << change << -1 << -1 << 0 << 1; // 0: the chosen button is clicked
    QTest::newRow("change to an empty folder, escape")
        << QStringList{"Use That Folder As It Is", "Cancel"} << -1 << -1 << int(Qt::Key_Escape) << 1;
    QTest::newRow("delete permanently, escape")
        << QStringList{"Delete", "Cancel"} << 0 << -1 << int(Qt::Key_Escape) << 1;
    QTest::newRow("newer version, escape")
        << QStringList{"Open Download Page", "Not Now"} << -1 << -1 << int(Qt::Key_Escape) << 1;
    // With an empty button list the alert still comes up, and Escape is expected to answer 0.
    QTest::newRow("only OK, escape") << QStringList{} << -1 << -1 << int(Qt::Key_Escape) << 0;
    // A cancel index of 0 makes Escape return the first button, not the last.
    QTest::newRow("told, escape") << QStringList{"OK", "Show Recovered Notes"} << -1 << 0 << int(Qt::Key_Escape)
                                  << 0;
    const QStringList lose{"Try Again", "Cancel", "Quit and Lose Unsaved Text"};
    // With cancel at 1 and destructive at 2, Escape gives 1. The destructive button is reached
    // only by the click row, which expects 2.
    QTest::newRow("cannot keep, escape") << lose << 2 << 1 << int(Qt::Key_Escape) << 1;
    QTest::newRow("cannot keep, return") << lose << 2 << 1 << int(Qt::Key_Return) << 0;
    QTest::newRow("cannot keep, click") << lose << 2 << 1 << 0 << 2;
}

void TestDesktopDialogs::keysChooseTheirButtons()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, destructive);
    QFETCH(int, cancel);
    QFETCH(int, key);
    QFETCH(int, chosen);

    AlertRequest request;
    request.message = QStringLiteral("Question");
    request.buttons = buttons;
    request.destructiveButton = destructive;
    request.cancelButton = cancel;

    // Presses the key (or clicks the button) once the alert is up; an alert
    // still up after that is closed without a button, so the test cannot hang.
    int presses = 0;
    QTimer keys;
    keys.setInterval(50);
    // The lambda captures by reference, and each tick before the box appears returns without
    // counting.
    connect(&keys, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Only ticks that find a box count as presses, so presses ends at 1 only if the first key
        // or click closed the alert. The forced close on a later tick still fails the test through
        // the final comparison.
        if (presses++ > 0) {
            box->done(QMessageBox::Cancel);
        } else if (key == 0) {
            // QStringList::value gives an empty string for an index out of range, which matches no
            // button. Every click row here uses a valid index.
            const QString title = buttons.value(chosen);
            for (QAbstractButton *button : box->buttons())
                if (button->text() == title)
                    QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QTest::keyClick(box, Qt::Key(key));
        }
    });
    keys.start();
    DesktopDialogs dialogs;
    // alert blocks in its own event loop, and that loop delivers the timer's ticks.
    const int answer = dialogs.alert(request);
    keys.stop();
    QCOMPARE(answer, chosen);
    // Exactly one press shows that the alert closed on the first key or click, not on the fallback
    // close.
    QCOMPARE(presses, 1);
}

// A note's title in an alert is text, never markup.
void TestDesktopDialogs::textFromNotesIsShownAsItStands()
{
    AlertRequest request;
    // Both texts carry tags and an ampersand, so a label that interprets markup would show
    // something other than the raw string.
    request.message = QStringLiteral("\u201C<b>Plans</b> & <i>more</i>\u201D could not be saved");
    request.informativeText = QStringLiteral("\u2022 <u>Ideas</u>.md");
    QStringList shown;
    QTimer look;
    look.setInterval(50);
    connect(&look, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Only non-empty labels without a pixmap are taken, which leaves out the icon label. A
        // label counts as plain if its format is PlainText, or AutoText whose text
        // Qt::mightBeRichText does not flag. Any other label records a placeholder that can never
        // equal an expected string.
        for (QLabel *label : box->findChildren<QLabel *>())
            if (!label->text().isEmpty() && label->pixmap().isNull())
                shown.append(label->textFormat() == Qt::PlainText || (label->textFormat() == Qt::AutoText
                                                                       && !Qt::mightBeRichText(label->text()))
                                 ? label->text()
                                 : QStringLiteral("<as markup>"));
        // Closing on the first tick that finds the box means the labels are collected once.
        box->done(0);
    });
    look.start();
    DesktopDialogs().alert(request);
    look.stop();
    // Both lists are sorted because the order of labels in the box is not fixed. An extra or
    // missing label still fails the comparison.
    QStringList expected{request.message, request.informativeText};
    expected.sort();
    shown.sort();
    QCOMPARE(shown, expected);
}

QTEST_MAIN(TestDesktopDialogs)
#include "tst_desktopdialogs.moc"
