// Start-up in a process of its own: nothing has asked the storage service
// for the notes folder yet, as in the real application.
#include "app/shell/ContentView.h"
#include "app/shell/MainView.h"
#include "app/shell/VellomarApp.h"
#include "notes/storage/FileStorageService.h"
#include "notes/model/NotesManager.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void migrationComesBeforeTheNotesFolderIsDecided()
    {
        // Notes of the sandboxed edition, and a stored dark appearance.
        const QString old = QDir::home().filePath(QStringLiteral(".var/app/com.vellomar.app/data/Vellomar"));
        QVERIFY(QDir().mkpath(old + QStringLiteral("/Notes")));
        QFile note(old + QStringLiteral("/Notes/From the old edition.md"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("From the old edition\nkept word for word\n");
        note.close();
        Settings::shared().setString(SettingsKeys::appearanceMode, QStringLiteral("dark"));
        QVERIFY(!Settings::shared().contains(SettingsKeys::notesFolderPath));

        VellomarApp app;
        // Read at once: every window starts dark.
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 VellomarApp::darkPalette().color(QPalette::Window));
        QVERIFY(Settings::shared().boolean(SettingsKeys::didMigrateContainer, false));
        QVERIFY(!QFileInfo::exists(old + QStringLiteral("/Notes")));

        QMainWindow *window = app.mainWindow();
        window->show();
        // The storage service, first asked now, finds the moved notes in the
        // application folder's legacy notes folder.
        QCOMPARE(FileStorageService::shared().notesDirectory(), Paths::applicationFolder() + QStringLiteral("/Notes"));
        MainView *view = static_cast<ContentView *>(window->centralWidget())->mainView();
        QVERIFY(view && view->notesManager());
        const QList<Note> notes = view->notesManager()->notes();
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first().content.toString(), QStringLiteral("From the old edition\nkept word for word\n"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
