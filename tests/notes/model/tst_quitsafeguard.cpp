/*
 * Checks what the user is told at quit when a note's folder and the home drive have both vanished.
 * A temporary home holds the data and state folders and is mounted through FakeMounts, with the
 * XDG variables pointing into it. A recovery fallback is placed in a separate "shared" folder. The
 * notes folder is removed, the home is unmounted, and QuitSafeguard::mayClose is run with a
 * scripted alert answer. The single alert must name the fallback folder and the note's file, must
 * not name RecoveryFolder::path(), and the text must be readable from the fallback.
 */
#include "support/FakeMounts.h"
#include "support/FolderFault.h"
#include "support/NotesFixture.h"

#include "notes/model/QuitSafeguard.h"
#include "notes/storage/RecoveryFallback.h"
#include "notes/storage/RecoveryFolder.h"
#include "support/ScriptedDialogs.h"

#include <QDir>

// What the user is told at quit when a note could not be written: the
// place its text really went.
class TestQuitSafeguard : public QObject
{
    Q_OBJECT
private slots:
    void alertNamesThePlaceOnADriveThatIsThere();
};

void TestQuitSafeguard::alertNamesThePlaceOnADriveThatIsThere()
{
    // The home folder, with the data and state folders, is a drive that
    // went away; the notes folder is gone too. FakeMounts tells the mounts.
    FakeMounts mounts;
    QTemporaryDir places;
    const QString home = places.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/data/Vellomar")));
    // The previous values are kept so the scope guard can put them back; otherwise later tests in
    // the same process would resolve their data and state folders into this deleted temporary
    // home.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home + QStringLiteral("/state")));
    auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", dataHome);
        qputenv("XDG_STATE_HOME", stateHome);
    });
    mounts.mount(home, 90, 90);

    ScriptedDialogs dialogs;
    NotesFixture f;
    NotesManager m(*f.storage);
    QVERIFY(QDir().mkpath(places.filePath(QStringLiteral("shared"))));
    // The fallback lives beside home, not inside it, so it stays writable after the home drive is
    // unmounted.
    const RecoveryFallback fallback(places.filePath(QStringLiteral("shared")));
    m.setRecoveryFallback(fallback);
    m.createNote();
    m.updateContent(QStringLiteral("Plans\nnot saved"));
    const QString name = m.currentNote()->filename;
    // applied() is checked so the test cannot pass merely because the folder was never removed.
    FolderFault broken(f.folder(), FolderFault::Kind::Removed);
    QVERIFY(broken.applied());
    mounts.unmount(home);

    // The answer is queued before mayClose runs; index 0 selects the alert's first button.
    dialogs.answerAlert(0);
    QVERIFY(QuitSafeguard::mayClose(m));
    QCOMPARE(dialogs.alerts().size(), 1);
    const QString told = dialogs.alerts().first().informativeText;
    // The fallback folder must appear wrapped in curly quotation marks, and must be the folder
    // actually used, not a path on the vanished drive.
    QVERIFY2(told.contains(QStringLiteral("\u201C") + fallback.userFolder() + QStringLiteral("\u201D")), qPrintable(told));
    QVERIFY2(told.contains(name), qPrintable(told));
    // RecoveryFolder::path() sits under the state home on the unmounted drive, so naming it would
    // send the user to a place that is not there.
    QVERIFY2(!told.contains(RecoveryFolder::path()), qPrintable(told));
    QFile kept(fallback.userFolder() + QLatin1Char('/') + name);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("Plans\nnot saved"));
    // The home path must hold no entries once unmounted, so nothing was written back onto it while
    // saving the note.
    QVERIFY(QDir(home).isEmpty());
}

QTEST_GUILESS_MAIN(TestQuitSafeguard)
#include "tst_quitsafeguard.moc"
