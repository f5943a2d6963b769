#include "app/shell/ContentView.h"
#include "app/shell/MainView.h"
#include "app/shell/VellomarApp.h"
#include "notes/storage/FileStorageService.h"
#include "notes/model/NotesManager.h"
#include "platform/Paths.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedDialogs.h"
#include "platform/TerminationSignals.h"
#include "support/FolderFault.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

Q_DECLARE_METATYPE(FolderFault::Kind)

namespace {

QString recoveredFolder()
{
    return Paths::applicationFolder() + QStringLiteral("/Recovered");
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A main window as the application builds it, with the text typed into the
// current note and not yet saved.
struct TypedWindow {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    NotesManager *model = nullptr;

    explicit TypedWindow(const QString &text)
    {
        window->setCentralWidget(new ContentView(window.get()));
        window->resize(800, 600);
        window->show();
        model = static_cast<ContentView *>(window->centralWidget())->mainView()->notesManager();
        model->createNote();
        model->updateContent(text);
    }
    QString filename() const { return model->currentNote()->filename; }
};

QString notesFolder()
{
    return FileStorageService::shared().notesDirectory();
}

} // namespace

// Closing the window or quitting, when a note cannot be written to the notes
// folder: its text goes to the recovery folder and the user is told; when
// even that fails, nothing closes unless the user chooses to lose the text.
// Ended by a signal, the application asks nothing.
class TestQuitRecovery : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QDir(recoveredFolder()).removeRecursively();
        QFile::remove(recoveredFolder());
    }

    void closingKeepsWhatCannotBeSaved_data()
    {
        QTest::addColumn<FolderFault::Kind>("fault");
        for (FolderFault::Kind kind :
             {FolderFault::Kind::Removed, FolderFault::Kind::ReadOnly, FolderFault::Kind::ReplacedByFile})
            QTest::newRow(qPrintable(FolderFault::name(kind))) << kind;
    }

    void closingKeepsWhatCannotBeSaved()
    {
        QFETCH(FolderFault::Kind, fault);
        ScriptedDialogs dialogs;
        RecordingDesktop desktop;
        const QString text = QStringLiteral("Plans\nnot saved yet \u00E9\r\nline\u2028end");
        TypedWindow typed(text);
        const QString name = typed.filename();
        FolderFault broken(notesFolder(), fault);
        QVERIFY(broken.applied());

        dialogs.answerAlert(1); // show the recovered notes
        QVERIFY(typed.window->close());

        const QString kept = recoveredFolder() + QLatin1Char('/') + name;
        QCOMPARE(readAll(kept), text.toUtf8());
        QCOMPARE(dialogs.alerts().size(), 1);
        const AlertRequest told = dialogs.alerts().first();
        QCOMPARE(told.message, QStringLiteral("\u201CPlans\u201D could not be saved in the notes folder"));
        QVERIFY2(told.informativeText.contains(name), qPrintable(told.informativeText));
        QVERIFY2(told.informativeText.contains(recoveredFolder()), qPrintable(told.informativeText));
        QCOMPARE(told.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Show Recovered Notes")}));
        QCOMPARE(told.escapeButton(), 0);
        QCOMPARE(desktop.revealed, QList<QStringList>{QStringList{kept}});

        // The application goes on to quit and flushes once more: nothing more
        // is written or asked.
        static_cast<ContentView *>(typed.window->centralWidget())->mainView()->flushPendingSaves();
        QCOMPARE(QDir(recoveredFolder()).entryList(QDir::Files), QStringList{name});
        QCOMPARE(dialogs.alerts().size(), 1);
    }

    void aKeptCopyTakesAFreeName()
    {
        ScriptedDialogs dialogs;
        RecordingDesktop desktop;
        TypedWindow typed(QStringLiteral("second text"));
        const QString name = typed.filename();
        QVERIFY(QDir().mkpath(recoveredFolder()));
        QFile earlier(recoveredFolder() + QLatin1Char('/') + name);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("first text");
        earlier.close();
        FolderFault broken(notesFolder(), FolderFault::Kind::Removed);

        dialogs.answerAlert(0);
        QVERIFY(typed.window->close());
        QCOMPARE(readAll(earlier.fileName()), QByteArray("first text"));
        const QString numbered = FileStorageService::stem(name) + QStringLiteral(" 2.md");
        QCOMPARE(readAll(recoveredFolder() + QLatin1Char('/') + numbered), QByteArray("second text"));
        QVERIFY(desktop.revealed.isEmpty()); // "OK" shows nothing
    }

    void whenNothingCanBeKeptTheUserDecides()
    {
        ScriptedDialogs dialogs;
        RecordingDesktop desktop;
        TypedWindow typed(QStringLiteral("Draft\nprecious"));
        FolderFault broken(notesFolder(), FolderFault::Kind::Removed);
        QVERIFY(QDir().mkpath(Paths::applicationFolder()));
        QFile blocker(recoveredFolder()); // a file where the folder would go
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("x");
        blocker.close();

        // Try again (still failing), then go back to the notes.
        dialogs.answerAlert(0);
        dialogs.answerAlert(1);
        QVERIFY(!typed.window->close());
        QVERIFY(typed.window->isVisible());
        QCOMPARE(dialogs.alerts().size(), 2);
        for (const AlertRequest &alert : dialogs.alerts()) {
            QCOMPARE(alert.message, QStringLiteral("\u201CDraft\u201D could not be saved"));
            QVERIFY2(alert.informativeText.contains(QStringLiteral("\u2022 \u201CDraft\u201D")),
                     qPrintable(alert.informativeText));
            QCOMPARE(alert.buttons, (QStringList{QStringLiteral("Try Again"), QStringLiteral("Cancel"),
                                                 QStringLiteral("Quit and Lose Unsaved Text")}));
            QCOMPARE(alert.destructiveButton, 2); // never the default (the first)
            QCOMPARE(alert.escapeButton(), 1);
        }
        QCOMPARE(typed.model->currentNote()->content.toString(), QStringLiteral("Draft\nprecious"));
        QVERIFY(typed.model->dirtyIDs().contains(typed.model->currentNote()->id));

        // The recovery folder can be made again: the next close keeps the text.
        QVERIFY(blocker.remove());
        dialogs.answerAlert(0);
        QVERIFY(typed.window->close());
        QCOMPARE(dialogs.alerts().size(), 3);
        QCOMPARE(dialogs.alerts().last().buttons.first(), QStringLiteral("OK"));
        QCOMPARE(readAll(recoveredFolder() + QLatin1Char('/') + typed.filename()), QByteArray("Draft\nprecious"));
    }

    void quittingAndLosingTheText()
    {
        ScriptedDialogs dialogs;
        RecordingDesktop desktop;
        TypedWindow typed(QStringLiteral("Lost cause"));
        FolderFault broken(notesFolder(), FolderFault::Kind::Removed);
        QVERIFY(QDir().mkpath(Paths::applicationFolder()));
        QFile blocker(recoveredFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        dialogs.answerAlert(0); // try again
        dialogs.answerAlert(2); // quit and lose
        QVERIFY(typed.window->close());
        QCOMPARE(dialogs.alerts().size(), 2);
        QVERIFY(desktop.revealed.isEmpty());
    }

    void quitCommandStopsWhenTheWindowStays()
    {
        ScriptedDialogs dialogs;
        RecordingDesktop desktop;
        VellomarApp app;
        QMainWindow *window = app.mainWindow();
        window->show();
        NotesManager *model = static_cast<ContentView *>(window->centralWidget())->mainView()->notesManager();
        model->createNote();
        model->updateContent(QStringLiteral("Stay with me"));
        FolderFault broken(notesFolder(), FolderFault::Kind::Removed);
        QVERIFY(QDir().mkpath(Paths::applicationFolder()));
        QFile blocker(recoveredFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QAction *quit = nullptr;
        for (QAction *action : window->menuBar()->findChildren<QAction *>())
            if (action->text() == QStringLiteral("Quit Vellomar"))
                quit = action;
        QVERIFY(quit);
        dialogs.answerAlert(1); // cancel
        QTimer::singleShot(0, quit, &QAction::trigger);
        QTimer::singleShot(1500, qApp, [] { QCoreApplication::exit(42); });
        QCOMPARE(QApplication::exec(), 42); // the quit did not happen
        QVERIFY(window->isVisible());
        // Asked once: not again by the quit, nor by the saves that fail on.
        QCOMPARE(dialogs.alerts().size(), 1);
        QVERIFY(model->dirtyIDs().contains(model->currentNote()->id));
        blocker.remove();
        dialogs.answerAlert(0);
    }

    void aSignalQuitsWithoutAsking_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void aSignalQuitsWithoutAsking()
    {
        QFETCH(int, signal);
        ScriptedDialogs dialogs;
        RecordingDesktop desktop;
        TerminationSignals termination;
        TypedWindow typed(QStringLiteral("Session\nends now"));
        const QString name = typed.filename();
        FolderFault broken(notesFolder(), FolderFault::Kind::Removed);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("its text is in .*/Recovered/")));
        QTimer::singleShot(0, [signal] { ::raise(signal); });
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(42); });
        QCOMPARE(QApplication::exec(), 0);
        // Nothing asked, and no panel. (A busy machine may let the save's
        // wait end before the signal comes in: that save's failure is told
        // as always, and is no question.)
        QCOMPARE(dialogs.shown.size(), dialogs.alerts().size());
        for (const AlertRequest &alert : dialogs.alerts()) {
            QVERIFY2(alert.message == QStringLiteral("Could not save \u201CSession\u201D"), qPrintable(alert.message));
            QVERIFY(alert.buttons.isEmpty());
        }
        QCOMPARE(readAll(recoveredFolder() + QLatin1Char('/') + name), QByteArray("Session\nends now"));
    }

    // Nobody can be asked where else to put the text: it goes to the state
    // folder, the next place that takes it.
    void aSignalWithNoRecoveryFolderKeepsTheTextElsewhere()
    {
        ScriptedDialogs dialogs;
        RecordingDesktop desktop;
        TerminationSignals termination;
        TypedWindow typed(QStringLiteral("Session\nends with nowhere to go"));
        const QString name = typed.filename();
        FolderFault broken(notesFolder(), FolderFault::Kind::Removed);
        QVERIFY(QDir().mkpath(Paths::applicationFolder()));
        QFile blocker(recoveredFolder()); // a file where the folder would go
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("its text is in .*/Recovered/")));
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(42); });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(readAll(Paths::stateHome() + QStringLiteral("/Vellomar/Recovered/") + name),
                 QByteArray("Session\nends with nowhere to go"));
        QVERIFY(blocker.remove());
    }
};

QTEST_MAIN(TestQuitRecovery)
#include "tst_quitrecovery.moc"
