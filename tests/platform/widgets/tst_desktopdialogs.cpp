/*
 * Checks the desktop dialogs the application shows: alerts through alert() and folder panels
 * through openPanel(). Both calls block in a modal loop until the dialog closes. So each test
 * first starts a timer, which fires inside that loop, finds the dialog as the active modal widget,
 * looks at it and then answers it with a click, a key, a rejection or a close. The checks cover
 * which button each key chooses, plain text in every label, a line count that keeps the width
 * sensible, bold headlines, and the application's icon on the About alert.
 */
#include "platform/widgets/DesktopDialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Shows the alert through the desktop dialogs, hands the open box to
// `inspect` and then presses its first button. Returns what alert() returned.
int showAlert(const AlertRequest &request, const std::function<void(QMessageBox *)> &inspect)
{
    // alert blocks until the box is closed, so the lambda's references to poll and tries are only
    // used while this call is running. poll is deleted by hand once alert returns.
    auto *poll = new QTimer;
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, poll, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // On the first ticks the box may not exist yet, or may not be shown yet. Polling goes on
        // every 10 ms.
        if (!box || !box->isVisible()) {
            if (++tries > 200) { // 2 s: give up rather than hang
                poll->stop();
                // Closing whatever modal widget is up lets alert return. The test then fails on
                // its checks instead of waiting forever.
                if (QWidget *w = QApplication::activeModalWidget())
                    w->close();
            }
            return;
        }
        // The timer is stopped before inspect runs, so that the events of a slow inspection, or of
        // the click, cannot start a second round on the same box.
        poll->stop();
        inspect(box);
        // The first button ends the modal loop. The tests that look at the answer expect 0, its
        // index.
        box->buttons().constFirst()->click();
    });
    poll->start(10);
    DesktopDialogs dialogs;
    const int answer = dialogs.alert(request);
    delete poll;
    return answer;
}

// The names used below are the ones the box gives its headline label and its explanation label.
QLabel *labelNamed(QMessageBox *box, const char *name)
{
    return box->findChild<QLabel *>(QLatin1String(name));
}

} // namespace

// The desktop's alerts: answered with the keyboard, Escape chooses the
// alert's cancelling button and Return its default (first) button; their
// texts are plain, their width sensible, and About shows the app's icon.
class TestDesktopDialogs : public QObject
{
    Q_OBJECT
private slots:
    void keysChooseTheirButtons_data();
    void keysChooseTheirButtons();
    void textFromNotesIsShownAsItStands();

    // Text from files, feeds and notes is shown as it stands: markup is
    // neither rendered nor made into links that open anything.
    void outsideTextIsPlain_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informative");
        // Each row carries markup that a note, feed or file could hold: links, an image, a whole
        // document. None of it may be rendered or followed.
        QTest::newRow("link and image in the informative text")
            << QStringLiteral("A new version of Vellomar is available!")
            << QStringLiteral("Vellomar 9<a href=\"file:///etc/passwd\">x</a><img src=\"/x.png\"> is now available.");
        QTest::newRow("markup in the message")
            << QStringLiteral("“<b>Plan</b> <a href=\"file:///\">here</a>” could not be saved.")
            << QStringLiteral("Plain explanation.");
        QTest::newRow("whole document") << QStringLiteral("<html><body><h1>Title</h1></body></html>")
                                        << QStringLiteral("<qt>rich</qt>");
    }

    void outsideTextIsPlain()
    {
        QFETCH(QString, message);
        QFETCH(QString, informative);
        AlertRequest request;
        request.message = message;
        request.informativeText = informative;
        request.buttons = {QStringLiteral("OK")};
        bool inspected = false;
        // Both labels must show their text unchanged, in PlainText format, with no link opened or
        // reachable by mouse or keyboard.
        const int answer = showAlert(request, [&](QMessageBox *box) {
            inspected = true;
            const QList<QPair<const char *, QString>> labels{{"qt_msgbox_label", message},
                                                             {"qt_msgbox_informativelabel", informative}};
            for (const auto &[name, text] : labels) {
                QLabel *label = labelNamed(box, name);
                QVERIFY2(label, name);
                QCOMPARE(label->text(), text);
                QCOMPARE(label->textFormat(), Qt::PlainText);
                QVERIFY(!label->openExternalLinks());
                QVERIFY(!(label->textInteractionFlags() & (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard)));
            }
        });
        // A failing QVERIFY inside the lambda only leaves the lambda. inspected shows that the box
        // was found and looked at before polling gave up.
        QVERIFY(inspected);
        // The only button, OK, is at index 0.
        QCOMPARE(answer, 0);
    }

    // A short explanation stays on one or two lines: the box is given a
    // sensible width rather than the width of its headline.
    void alertsHaveASensibleWidth_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informative");
        // How many lines the explanation label may take up.
        QTest::addColumn<int>("maximumLines");
        QTest::newRow("up to date") << QString::fromUtf8("You’re up to date!")
                                    << QStringLiteral("Vellomar 1.0.0 is currently the newest version available.") << 2;
        QTest::newRow("about") << QStringLiteral("Vellomar") << QStringLiteral("Version 1.0.0") << 1;
        QTest::newRow("update error") << QStringLiteral("Update Error!")
                                      << QStringLiteral("Vellomar could not check for updates. The update server did "
                                                        "not answer in time.")
                                      << 3;
    }

    void alertsHaveASensibleWidth()
    {
        QFETCH(QString, message);
        QFETCH(QString, informative);
        QFETCH(int, maximumLines);
        AlertRequest request;
        request.style = AlertRequest::Style::Informational;
        request.message = message;
        request.informativeText = informative;
        request.buttons = {QStringLiteral("OK")};
        bool inspected = false;
        showAlert(request, [&](QMessageBox *box) {
            inspected = true;
            QLabel *label = labelNamed(box, "qt_msgbox_informativelabel");
            QVERIFY(label);
            const int lineSpacing = label->fontMetrics().lineSpacing();
            // The label's height in lines, rounded to the nearest whole line. Example: a label 50
            // px high with a line spacing of 17 gives (50 + 8) / 17 = 3 lines.
            const int lines = (label->contentsRect().height() + lineSpacing / 2) / lineSpacing;
            QVERIFY2(lines <= maximumLines, qPrintable(QStringLiteral("%1 lines in a box %2 wide")
                                                           .arg(lines)
                                                           .arg(box->width())));
            // The box must also fit within the screen's available width.
            QVERIFY(box->width() <= box->screen()->availableGeometry().width());
        });
        QVERIFY(inspected);
    }

    // Every alert has one style: its headline in bold, its explanation not.
    void headlineIsBoldInEveryStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("applicationIcon");
        // The data column holds ints, so each style is stored as an int and cast back to
        // AlertRequest::Style below.
        QTest::newRow("warning") << int(AlertRequest::Style::Warning) << false;
        QTest::newRow("informational") << int(AlertRequest::Style::Informational) << false;
        QTest::newRow("critical") << int(AlertRequest::Style::Critical) << false;
        // The About row is an informational alert with applicationIcon set, the same request that
        // applicationIcon() builds.
        QTest::newRow("about") << int(AlertRequest::Style::Informational) << true;
    }

    void headlineIsBoldInEveryStyle()
    {
        QFETCH(int, style);
        QFETCH(bool, applicationIcon);
        AlertRequest request;
        request.style = AlertRequest::Style(style);
        request.applicationIcon = applicationIcon;
        request.message = QStringLiteral("Could not save \u201CIdeas\u201D");
        request.informativeText = QStringLiteral("Your text is still in the editor.");
        bool inspected = false;
        showAlert(request, [&](QMessageBox *box) {
            inspected = true;
            QLabel *headline = labelNamed(box, "qt_msgbox_label");
            QLabel *explanation = labelNamed(box, "qt_msgbox_informativelabel");
            QVERIFY(headline && explanation);
            QVERIFY(headline->font().bold());
            QVERIFY(!explanation->font().bold());
        });
        QVERIFY(inspected);
    }

    // The About panel shows the application's own icon, not a style icon,
    // and its name in bold.
    // A folder panel has a short title, and its message stands in the
    // panel, above the folders, whole and as plain text.
    void folderPanelShowsTitleAndMessage()
    {
        // The panel starts in a fresh, empty temporary folder, so nothing else in the file system
        // affects what it shows.
        QTemporaryDir start;
        OpenPanelRequest request;
        request.title = QStringLiteral("Choose Notes Folder");
        // The message holds markup that must appear as it stands, tags included.
        request.message = QStringLiteral("Choose where <b>Vellomar</b> keeps your notes. Dropbox and Nextcloud folders work.");
        request.prompt = QStringLiteral("Use This Folder");
        request.directory = start.path();
        QString title;
        QString shown;
        bool above = false;
        bool whole = false;
        auto *poll = new QTimer;
        int tries = 0;
        QObject::connect(poll, &QTimer::timeout, poll, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                if (++tries > 200) { // 2 s: give up rather than hang
                    poll->stop();
                    if (QWidget *w = QApplication::activeModalWidget())
                        w->close();
                }
                return;
            }
            poll->stop();
            title = dialog->windowTitle();
            // When no label has this name, shown, whole and above keep their starting values, and
            // the checks below fail.
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("panelMessage"))) {
                shown = label->text();
                // whole holds only if the label is shown, is plain text, and is at least as tall
                // as heightForWidth asks for at its width, so no line is cut off.
                whole = label->isVisible() && label->textFormat() == Qt::PlainText
                    && label->height() >= label->heightForWidth(label->width());
                // Above every list of the panel and every button.
                above = true;
                for (QWidget *w : dialog->findChildren<QWidget *>()) {
                    if (!w->isVisible() || !(qobject_cast<QAbstractItemView *>(w) || qobject_cast<QAbstractButton *>(w)))
                        continue;
                    // The label's bottom edge, mapped into the dialog, must lie at or above the
                    // top of each visible view and button. One that sits higher clears above for
                    // good.
                    above &= label->mapTo(dialog, QPoint(0, label->height())).y() <= w->mapTo(dialog, QPoint(0, 0)).y();
                }
            }
            // Rejecting the panel makes openPanel return no folder, which is checked below.
            dialog->reject();
        });
        poll->start(10);
        DesktopDialogs dialogs;
        QCOMPARE(dialogs.openPanel(request), std::nullopt);
        delete poll;
        QCOMPARE(title, request.title);
        QCOMPARE(shown, request.message);
        QVERIFY(whole);
        QVERIFY(above);
    }

    void applicationIcon()
    {
        // A 64×64 square of one colour lets the check find that colour at the centre of the shown
        // icon, whatever size it was scaled to.
        QPixmap mark(64, 64);
        mark.fill(QColor(0x1f, 0x6f, 0xe0));
        QApplication::setWindowIcon(QIcon(mark));
        AlertRequest request;
        request.style = AlertRequest::Style::Informational;
        request.applicationIcon = true;
        request.message = QStringLiteral("Vellomar");
        request.informativeText = QStringLiteral("Version 1.0.0");
        bool inspected = false;
        showAlert(request, [&](QMessageBox *box) {
            inspected = true;
            // NoIcon means no style icon is shown. The application icon is expected to be the
            // box's icon pixmap instead.
            QCOMPARE(box->icon(), QMessageBox::NoIcon);
            const QImage shown = box->iconPixmap().toImage();
            QVERIFY(!shown.isNull());
            QVERIFY(shown.width() >= 48);
            QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0x1f, 0x6f, 0xe0));
            // The name stands out as an about panel's title does.
            QLabel *name = labelNamed(box, "qt_msgbox_label");
            QVERIFY(name);
            QVERIFY(name->font().bold());
        });
        QVERIFY(inspected);
    }
};

void TestDesktopDialogs::keysChooseTheirButtons_data()
{
    // The columns are: the button titles, the indexes of the destructive and the cancelling button
    // (-1 for none), the key pressed (0 to click), and the index alert must return.
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("destructive");
    QTest::addColumn<int>("cancel");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("chosen");

    const QStringList change{"Move My Notes There", "Use That Folder As It Is", "Cancel"};
    // No cancelling button is named here. The row expects Escape to choose the button titled
    // Cancel, at index 2, and Return to choose the first.
    QTest::newRow("change folder, escape") << change << -1 << -1 << int(Qt::Key_Escape) << 2;
    QTest::newRow("change folder, return") << change << -1 << -1 << int(Qt::Key_Return) << 0;
    // With key 0, the button titled buttons[chosen] is clicked, so the answer must be that index.
    QTest::newRow("change folder, click") << change << -1 << -1 << 0 << 1; // 0: the chosen button is clicked
    QTest::newRow("change to an empty folder, escape")
        << QStringList{"Use That Folder As It Is", "Cancel"} << -1 << -1 << int(Qt::Key_Escape) << 1;
    // The destructive Delete is first, yet Escape must give Cancel, at index 1.
    QTest::newRow("delete permanently, escape")
        << QStringList{"Delete", "Cancel"} << 0 << -1 << int(Qt::Key_Escape) << 1;
    QTest::newRow("newer version, escape")
        << QStringList{"Open Download Page", "Not Now"} << -1 << -1 << int(Qt::Key_Escape) << 1;
    // An empty list leaves the alert with one OK button at index 0, which Escape also chooses.
    QTest::newRow("only OK, escape") << QStringList{} << -1 << -1 << int(Qt::Key_Escape) << 0;
    // cancelButton 0 makes OK the answer to Escape, even though another button follows it.
    QTest::newRow("told, escape") << QStringList{"OK", "Show Recovered Notes"} << -1 << 0 << int(Qt::Key_Escape)
                                  << 0;
    const QStringList lose{"Try Again", "Cancel", "Quit and Lose Unsaved Text"};
    // The named cancel button at 1 wins over the destructive last button. Return still gives 0,
    // and only a click reaches index 2.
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
    // The first tick that finds a box presses the key or clicks. A later tick that still finds a
    // box closes it with done(Cancel), which pushes presses to 2 and fails the last comparison.
    connect(&keys, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // No box yet: wait for the next tick without counting a press.
        if (!box)
            return;
        if (presses++ > 0) {
            box->done(QMessageBox::Cancel);
        } else if (key == 0) {
            const QString title = buttons.value(chosen);
            // Every button whose text equals the chosen title is clicked.
            for (QAbstractButton *button : box->buttons())
                if (button->text() == title)
                    QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QTest::keyClick(box, Qt::Key(key));
        }
    });
    keys.start();
    DesktopDialogs dialogs;
    const int answer = dialogs.alert(request);
    keys.stop();
    QCOMPARE(answer, chosen);
    QCOMPARE(presses, 1);
}

// A note's title in an alert is text, never markup.
void TestDesktopDialogs::textFromNotesIsShownAsItStands()
{
    AlertRequest request;
    request.message = QStringLiteral("\u201C<b>Plans</b> & <i>more</i>\u201D could not be saved");
    request.informativeText = QStringLiteral("\u2022 <u>Ideas</u>.md");
    QStringList shown;
    QTimer look;
    look.setInterval(50);
    // The first tick that finds a box records the text of every label. Labels without text, and
    // those holding a pixmap such as the icon, are skipped.
    connect(&look, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QLabel *label : box->findChildren<QLabel *>())
            if (!label->text().isEmpty() && label->pixmap().isNull())
                shown.append(label->textFormat() == Qt::PlainText || (label->textFormat() == Qt::AutoText
                                                                       && !Qt::mightBeRichText(label->text()))
                                 ? label->text()
                                 : QStringLiteral("<as markup>"));
        // Closing the box right after the look means the labels are recorded only once.
        box->done(0);
    });
    look.start();
    DesktopDialogs().alert(request);
    look.stop();
    QStringList expected{request.message, request.informativeText};
    // Both lists are sorted because findChildren promises no order for the labels.
    expected.sort();
    shown.sort();
    QCOMPARE(shown, expected);
}

QTEST_MAIN(TestDesktopDialogs)
#include "tst_desktopdialogs.moc"
