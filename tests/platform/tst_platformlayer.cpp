/*
 * Tests the platform layer: Paths derived from the session environment, and test doubles that
 * install themselves as the current Dialogs or Desktop while they live. It also covers moving
 * files to the trash, and how Desktop turns the exit of an opener program into a yes or no answer.
 * DesktopOpener turns a no into a single warning alert. OpenerScript provides a program that exits
 * with a given code and records the arguments of each run, so the real process path runs without a
 * browser or file manager.
 */
#include "platform/Desktop.h"
#include "platform/DesktopOpener.h"
#include "platform/Paths.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedDialogs.h"
#include "support/OpenerScript.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>

class TestPlatformLayer : public QObject
{
    Q_OBJECT
private slots:
    void pathsFollowTheSession()
    {
        // The expected paths come straight from XDG_DATA_HOME and HOME, so the runner must set
        // both.
        QCOMPARE(Paths::applicationFolder(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Vellomar"));
        QCOMPARE(Paths::homeFolder(), qEnvironmentVariable("HOME"));
        QCOMPARE(Paths::documentsFolder(), qEnvironmentVariable("HOME") + QStringLiteral("/Documents"));
    }

    void scriptedDialogsAnswerAndRecord()
    {
        ScriptedDialogs dialogs;
        // Constructing ScriptedDialogs installs it as Dialogs::current.
        QCOMPARE(&Dialogs::current(), static_cast<Dialogs *>(&dialogs));
        // One answer is queued, so the first alert gets 1. The second gets -1 and counts as
        // unanswered, but both alerts are recorded.
        dialogs.answerAlert(1);
        AlertRequest req;
        req.message = QStringLiteral("Delete “A” permanently?");
        req.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
        req.destructiveButton = 0;
        QCOMPARE(Dialogs::current().alert(req), 1);
        QCOMPARE(Dialogs::current().alert(req), -1); // nothing queued
        QCOMPARE(dialogs.unansweredCount(), 1);
        QCOMPARE(dialogs.alerts().size(), 2);
        QCOMPARE(dialogs.alerts().first().message, req.message);

        QList<int> switches;
        // The queued path comes with a series of type switches, which the panel replays through
        // onTypeChanged. The result's selectedType is the last one, 1.
        dialogs.answerSavePanel(QStringLiteral("/tmp/x.pdf"), {1, 0, 1});
        SavePanelRequest save;
        save.types = {{QStringLiteral("Markdown"), QStringLiteral("md")}, {QStringLiteral("PDF"), QStringLiteral("pdf")}};
        save.onTypeChanged = [&](int t) { switches << t; };
        const auto result = Dialogs::current().savePanel(save);
        QVERIFY(result);
        QCOMPARE(result->selectedType, 1);
        QCOMPARE(switches, (QList<int>{1, 0, 1}));
    }

    void dialogsUninstallWhenDestroyed()
    {
        {
            ScriptedDialogs dialogs;
        }
        AlertRequest req;
        req.message = QStringLiteral("probe");
        // Once the scripted dialogs are destroyed, alert answers -1 and logs this exact warning;
        // ignoreMessage fails the test if the text differs.
        QTest::ignoreMessage(QtWarningMsg, "No dialogs installed; alert \"probe\" dismissed");
        QCOMPARE(Dialogs::current().alert(req), -1);
    }

    void trashMovesIntoTheSessionTrash()
    {
        TestFolder folder;
        folder.write(QStringLiteral("a.md"), "hello");
        // The home trash lives under $XDG_DATA_HOME, which the runner made;
        // remove it to check the Qt trap is handled.
        QDir(Paths::dataHome()).removeRecursively();
        const TrashResult r = Desktop::moveFileToTrash(folder.filePath(QStringLiteral("a.md")));
        QCOMPARE(int(r.status), int(TrashResult::Status::Trashed));
        QVERIFY(!folder.exists(QStringLiteral("a.md")));
        QVERIFY(QFileInfo::exists(Paths::dataHome() + QStringLiteral("/Trash/files/a.md")));
        // The file must land only in the session trash, never in the working directory.
        QVERIFY(!QFileInfo::exists(QDir::currentPath() + QStringLiteral("/a.md")));
    }

    void recordingDesktopRecords()
    {
        // RecordingDesktop is current while it lives. It answers true unless an answer is set,
        // records each call, and returns trashAnswer from moveToTrash.
        RecordingDesktop desktop;
        QList<bool> answers;
        const auto answered = [&](bool opened) { answers << opened; };
        Desktop::current().openUrl(QUrl(QStringLiteral("https://example.org")), answered);
        desktop.revealAnswer = false;
        Desktop::current().revealFiles({QStringLiteral("/x/y.md")}, answered);
        QCOMPARE(answers, (QList<bool>{true, false}));
        desktop.trashAnswer = TrashResult{TrashResult::Status::NoTrash, QStringLiteral("no trash")};
        QCOMPARE(int(Desktop::current().moveToTrash(QStringLiteral("/nowhere.md")).status), int(TrashResult::Status::NoTrash));
        QCOMPARE(desktop.openedUrls.size(), 1);
        QCOMPARE(desktop.revealed.first(), QStringList{QStringLiteral("/x/y.md")});
        QCOMPARE(desktop.trashed, QStringList{QStringLiteral("/nowhere.md")});
    }

    // What the desktop could not open is told in one alert that gives the
    // address or the path as plain text; what it opened is not.
    void openerTellsWhatNothingCouldOpen_data()
    {
        // kind picks openUrl or revealFiles. shown is the text the alert's informative text must
        // end with, after a blank line. For the mail row only the address is expected, without the
        // scheme or the query; the file path keeps its tags unchanged.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("web address") << "url" << "https://vellomar.app/download#whats-new"
                                     << "Vellomar couldn't open this address"
                                     << "https://vellomar.app/download#whats-new";
        QTest::newRow("mail") << "url" << "mailto:feedback@vellomar.app?subject=Vellomar%201.0%20feedback"
                              << "Vellomar couldn't open your mail program" << "feedback@vellomar.app";
        QTest::newRow("file") << "reveal" << "/home/a/Notes/<b>Plan</b>.md" << "Vellomar couldn't open the folder"
                              << "/home/a/Notes/<b>Plan</b>.md";
    }

    void openerTellsWhatNothingCouldOpen()
    {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        RecordingDesktop desktop;
        ScriptedDialogs dialogs;
        auto open = [&] {
            if (kind == "url")
                DesktopOpener::openUrl(QUrl(target));
            else
                DesktopOpener::revealFiles({target});
        };
        // With the default answers both calls succeed, so no dialog is shown.
        open();
        QVERIFY(dialogs.shown.isEmpty());

        desktop.openUrlAnswer = false;
        desktop.revealAnswer = false;
        open();
        // Both attempts reach the desktop, yet only the failed one raises an alert.
        QCOMPARE(desktop.openedUrls.size() + desktop.revealed.size(), 2);
        QCOMPARE(dialogs.alerts().size(), 1);
        const AlertRequest alert = dialogs.alerts().first();
        QCOMPARE(alert.style, AlertRequest::Style::Warning);
        QCOMPARE(alert.message, message);
        QVERIFY2(alert.informativeText.endsWith("\n\n" + shown), qPrintable(alert.informativeText));
    }

    // The opener's exit status says whether the desktop opened the address:
    // xdg-open starts fine and exits 3 when no browser, mail program or file
    // manager takes it. The answer comes once the opener has ended.
    void openerExitStatusIsTheAnswer_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("opened");
        QTest::newRow("opened") << 0 << true;
        QTest::newRow("nothing opens it") << 3 << false;
        QTest::newRow("the action failed") << 4 << false;
    }

    void openerExitStatusIsTheAnswer()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, opened);
        // The script stands in for the opener program and exits with the row's code, so the answer
        // follows from that code alone.
        OpenerScript script(exitCode);
        Desktop desktop(script.program());
        QList<bool> answers;
        desktop.openUrl(QUrl(QStringLiteral("https://example.org/a b?q=1")), [&](bool ok) { answers << ok; });
        // The two files sit in different folders, but the expected runs hold a single folder, the
        // first file's.
        desktop.revealFiles({QStringLiteral("/home/a/My Notes/Plan.md"), QStringLiteral("/elsewhere/b.md")},
                            [&](bool ok) { answers << ok; });
        QTRY_COMPARE(answers.size(), 2);
        QCOMPARE(answers, (QList<bool>{opened, opened}));
        // The address as one encoded argument; for files, their folder.
        QList<QStringList> runs = script.runs();
        // The two opener processes may finish in either order, so the runs are sorted before
        // comparing.
        std::sort(runs.begin(), runs.end());
        QCOMPARE(runs, (QList<QStringList>{{QStringLiteral("file:///home/a/My%20Notes")},
                                           {QStringLiteral("https://example.org/a%20b?q=1")}}));
    }

    // No opener installed, or one that dies: nothing was opened.
    void openerThatCannotRunOpensNothing()
    {
        TestFolder folder;
        // "missing" is never created, so it cannot start. "crashes" kills itself with SIGKILL, so
        // it never exits normally. Each must answer false exactly once.
        folder.write(QStringLiteral("crashes"), "#!/bin/sh\nkill -KILL $$\n");
        QFile::setPermissions(folder.filePath(QStringLiteral("crashes")), QFile::ReadOwner | QFile::ExeOwner);
        for (const QString &program : {folder.filePath(QStringLiteral("missing")), folder.filePath(QStringLiteral("crashes"))}) {
            Desktop desktop(program);
            QList<bool> answers;
            desktop.openUrl(QUrl(QStringLiteral("https://example.org")), [&](bool ok) { answers << ok; });
            QTRY_COMPARE(answers, QList<bool>{false});
        }
    }

    // Through the installed desktop: the alert comes once the opener has
    // failed.
    void openerFailureIsTold()
    {
        ScriptedDialogs dialogs;
        OpenerScript fails(3);
        Desktop desktop(fails.program());
        // The real Desktop is installed as current, so DesktopOpener's alerts come only after the
        // opener process has ended; QTRY waits for them.
        Desktop::setCurrent(&desktop);
        DesktopOpener::openUrl(QUrl(QStringLiteral("https://vellomar.app")));
        QTRY_COMPARE(dialogs.alerts().size(), 1);
        QCOMPARE(dialogs.alerts().at(0).message, QStringLiteral("Vellomar couldn't open this address"));
        DesktopOpener::revealFiles({QStringLiteral("/home/a/Notes/a.md")});
        QTRY_COMPARE(dialogs.alerts().size(), 2);
        QCOMPARE(dialogs.alerts().at(1).message, QStringLiteral("Vellomar couldn't open the folder"));
        QVERIFY(dialogs.alerts().at(1).informativeText.endsWith(QStringLiteral("\n/home/a/Notes/a.md")));
    }
};

QTEST_MAIN(TestPlatformLayer)
#include "tst_platformlayer.moc"
