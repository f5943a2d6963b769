#include "support/FileClock.h"
#include "support/NotesFixture.h"

#include "notes/storage/FolderCase.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedFolderCase.h"

#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <csignal>
#include <unistd.h>

namespace {

// Replaces a file the way editors and sync clients do: write a temporary
// file beside it, then rename it over the original.
void replaceAtomically(const QString &path, const QByteArray &bytes)
{
    const QString temp = path + ".tmp~";
    QFile f(temp);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QVERIFY(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0);
}

void writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void becomeActive()
{
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
}

// Alerts that run code while they are up, as a real modal alert runs the
// event loop.
// Runs `fn` from inside the model the first time it reports a failed
// save, as a listener that runs an event loop there would.
void whileReporting(NotesManager &m, std::function<void()> fn)
{
    auto pending = std::make_shared<std::function<void()>>(std::move(fn));
    QObject::connect(&m, &NotesManager::saveFailuresChanged, &m, [pending] {
        if (*pending)
            std::exchange(*pending, {})();
    });
}

// Makes every write past `bytes` into a file fail (EFBIG), even for root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { restore(); }
    void restore() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
};
} // namespace

class TestNotesReconcile : public QObject
{
    Q_OBJECT
private slots:
    void outsideWritesReachACleanNote_data();
    void outsideWritesReachACleanNote();
    void ownSaveCausesNoFurtherWrite();
    void clashWithUnsavedEditMakesDatedConflictCopies();
    void deletedFileRemovesCleanNoteButNotDirtyOne();
    void newFilesAppearOnTopNewestFirst();
    void renamesOutside();
    void activationMergesAtOnce();
    void activationDoesNothingWhileFolderIsMissing();
    void folderChangeReloadsUnderNewNames();
    void folderChangeToEmptyFolderCreatesUntitled();

    // Our writes against outside changes, missing folders and drives that
    // go away: nothing is lost.
    void saveNeverOverwritesAnOutsideChange();
    void saveCatchesAChangeThatKeepsSizeAndTime();
    void ownSaveIsNotReadAgain();
    void flushKeepsAnOutsideChangeToo_data();
    void flushKeepsAnOutsideChangeToo();
    void conflictCopyThatCannotBeWrittenIsKept();
    void unlistableFolderIsNeverTakenAsEmpty();
    void unmountedDriveIsNeverTakenAsEmpty();
    void unmountedDriveTakesNoWrites();
    void undoneBindMountTakesNoWrites();
    void driveBackUnderANewNumberTakesTheWrites();
    void quittingWritesPendingEdits();
    void saveWhileAScanRunsIsNotUndone();
    void changeBetweenLoadAndFirstPassIsMerged();
    void scanThatEndsDuringAMergeWaitsForIt();
};

void TestNotesReconcile::outsideWritesReachACleanNote_data()
{
    QTest::addColumn<bool>("atomic");
    QTest::newRow("in place") << false;
    QTest::newRow("replace by rename") << true;
}

void TestNotesReconcile::outsideWritesReachACleanNote()
{
    QFETCH(bool, atomic);
    NotesFixture f;
    f.write("Ideas.md", "first", 100);
    NotesManager m(*f.storage);
    QVERIFY(m.isWatchingFolder());
    QSignalSpy current(&m, &NotesManager::currentNoteChanged);
    if (atomic)
        replaceAtomically(f.path("Ideas.md"), "from elsewhere");
    else
        writeInPlace(f.path("Ideas.md"), "from elsewhere");
    QTRY_COMPARE_WITH_TIMEOUT(m.currentNote()->content.toString(), QStringLiteral("from elsewhere"), 5000);
    QCOMPARE(m.notes().first().content.toString(), QStringLiteral("from elsewhere"));
    QCOMPARE(m.currentNote()->modifiedAt, QFileInfo(f.path("Ideas.md")).lastModified());
    QVERIFY(current.count() >= 1);
    QCOMPARE(f.files(), QStringList{"Ideas.md"});
}

void TestNotesReconcile::ownSaveCausesNoFurtherWrite()
{
    NotesFixture f;
    f.write("a.md", "a");
    NotesManager m(*f.storage);
    QSignalSpy notes(&m, &NotesManager::notesChanged);
    m.updateContent("a, edited");
    QTRY_COMPARE_WITH_TIMEOUT(f.read("a.md"), QByteArray("a, edited"), 5000);
    const int afterSave = notes.count();
    QVERIFY(QFile::remove(f.indexPath()));
    QVERIFY(settle(m)); // the pass that the save's own folder event asked for has run
    QVERIFY(!QFile::exists(f.indexPath())); // the pass found nothing to write
    QCOMPARE(notes.count(), afterSave);
}

void TestNotesReconcile::clashWithUnsavedEditMakesDatedConflictCopies()
{
    NotesFixture f;
    f.write("Ideas.md", "Ideas", 100);
    NotesManager m(*f.storage);
    m.setConflictClock(conflictMoment);
    const QUuid id = m.currentNote()->id;
    const QString first = "Ideas (conflict " + conflictDate + ").md";
    const QString second = "Ideas (conflict " + conflictDate + ") 2.md";

    m.updateContent("Ideas, my unsaved words");
    writeInPlace(f.path("Ideas.md"), "Ideas, their words");
    m.reconcileWithDisk();
    QCOMPARE(fileNames(m.notes()), (QStringList{first, "Ideas.md"}));
    QCOMPARE(f.read(first), QByteArray("Ideas, my unsaved words"));
    QCOMPARE(m.notes().at(0).content.toString(), QStringLiteral("Ideas, my unsaved words"));
    QCOMPARE(m.notes().at(1).id, id);
    QCOMPARE(m.currentNote()->id, id);
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("Ideas, their words"));
    QVERIFY(m.dirtyIDs().isEmpty());
    QCOMPARE(f.indexFiles(), (QStringList{first, "Ideas.md"}));

    // A second clash the same day takes the next number.
    m.updateContent("Ideas, mine again");
    writeInPlace(f.path("Ideas.md"), "Ideas, theirs again");
    m.reconcileWithDisk();
    QCOMPARE(fileNames(m.notes()), (QStringList{first, second, "Ideas.md"}));
    QCOMPARE(f.read(second), QByteArray("Ideas, mine again"));
    QCOMPARE(f.read("Ideas.md"), QByteArray("Ideas, theirs again"));

    // Nothing is overwritten later: the pending save finds the text on disk.
    QVERIFY(settle(m));
    QCOMPARE(f.read("Ideas.md"), QByteArray("Ideas, theirs again"));
    QCOMPARE(f.read(first), QByteArray("Ideas, my unsaved words"));
}

void TestNotesReconcile::deletedFileRemovesCleanNoteButNotDirtyOne()
{
    NotesFixture f;
    f.write("clean.md", "clean", 50);
    f.write("other.md", "other", 100);
    f.write("dirty.md", "dirty", 200);
    NotesManager m(*f.storage);
    QCOMPARE(m.currentNote()->filename, QStringLiteral("clean.md"));
    m.select(*noteNamed(m, "dirty.md"));
    m.updateContent("dirty, edited");
    m.select(*noteNamed(m, "clean.md"));

    QVERIFY(QFile::remove(f.path("clean.md")));
    QVERIFY(QFile::remove(f.path("dirty.md")));
    m.reconcileWithDisk();
    QCOMPARE(fileNames(m.notes()), (QStringList{"other.md", "dirty.md"}));
    QCOMPARE(m.currentNote()->filename, QStringLiteral("other.md"));
    QVERIFY(!m.openNoteIDs().contains(QUuid()));
    QCOMPARE(m.openNoteIDs().last(), m.currentNote()->id);
    // The debounced save writes the dirty note's file again.
    QTRY_COMPARE_WITH_TIMEOUT(f.read("dirty.md"), QByteArray("dirty, edited"), 5000);
}

void TestNotesReconcile::newFilesAppearOnTopNewestFirst()
{
    NotesFixture f;
    f.write("mine.md", "mine", 500);
    NotesManager m(*f.storage);
    f.write("older.md", "older", 300);
    f.write("newer.md", "newer", 100);
    f.write("bad.md", "\xff\xfe not text");
    QTRY_COMPARE_WITH_TIMEOUT(fileNames(m.notes()), (QStringList{"newer.md", "older.md", "mine.md"}), 5000);
    QCOMPARE(m.currentNote()->filename, QStringLiteral("mine.md"));
    QCOMPARE(f.read("bad.md"), QByteArray("\xff\xfe not text")); // refused and left alone
}

void TestNotesReconcile::renamesOutside()
{
    NotesFixture f;
    // A folder that ignores letter case, where "IDEAS.md" is "Ideas.md".
    const QString folder = f.folder();
    const ScriptedFolderCase ignoringCase([folder](const QString &asked) -> std::optional<bool> {
        return asked == folder ? std::optional<bool>(true) : std::nullopt;
    });
    f.write("Ideas.md", "Ideas", 100);
    f.write("Plans.md", "Plans", 200);
    NotesManager m(*f.storage);
    const QUuid ideas = noteNamed(m, "Ideas.md")->id;
    const QUuid plans = noteNamed(m, "Plans.md")->id;

    // Letter case only: still the same note.
    QVERIFY(QFile::rename(f.path("Ideas.md"), f.path("IDEAS.md")));
    m.reconcileWithDisk();
    QCOMPARE(m.notes().size(), 2);
    QCOMPARE(m.notes().first().id, ideas);
    // The note follows the file's new spelling, so its next save writes that
    // file rather than a second one beside it.
    QCOMPARE(m.currentNote()->filename, QStringLiteral("IDEAS.md"));
    m.updateContent("Ideas, more");
    QTRY_COMPARE_WITH_TIMEOUT(f.read("IDEAS.md"), QByteArray("Ideas, more"), 5000);
    QCOMPARE(f.files(), (QStringList{"IDEAS.md", "Plans.md"}));

    // Another name: the clean note leaves, a new one comes in on top.
    QVERIFY(QFile::rename(f.path("Plans.md"), f.path("Projects.md")));
    m.reconcileWithDisk();
    QCOMPARE(fileNames(m.notes()).first(), QStringLiteral("Projects.md"));
    QVERIFY(!noteNamed(m, "Plans.md"));
    QVERIFY(noteNamed(m, "Projects.md")->id != plans);
}

void TestNotesReconcile::activationMergesAtOnce()
{
    NotesFixture f;
    f.write("a.md", "a");
    NotesManager m(*f.storage);
    QVERIFY(settle(m));
    writeInPlace(f.path("a.md"), "changed while away");
    // Activation starts a pass at once, not after the wait that the folder
    // event asks for (the event loop has not even run since the write).
    becomeActive();
    QVERIFY(m.isScanning());
    QTRY_COMPARE_WITH_TIMEOUT(m.currentNote()->content.toString(), QStringLiteral("changed while away"), 10000);
}

void TestNotesReconcile::activationDoesNothingWhileFolderIsMissing()
{
    NotesFixture f;
    f.write("a.md", "a");
    NotesManager m(*f.storage);
    const QString folder = f.folder();
    f.storage->setNotesFolder(folder + "/nowhere");
    QVERIFY(f.storage->folderState().isMissing());
    writeInPlace(folder + "/a.md", "changed");
    QFile::remove(f.indexPath());
    becomeActive();
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("a"));
    QVERIFY(!QFile::exists(f.indexPath()));
}

void TestNotesReconcile::folderChangeReloadsUnderNewNames()
{
    NotesFixture f;
    f.write("a.md", "note a", 100);
    f.write("b.md", "note b", 200);
    NotesManager m(*f.storage);
    const QUuid a = noteNamed(m, "a.md")->id, b = noteNamed(m, "b.md")->id;
    m.select(*noteNamed(m, "b.md"));
    m.updateContent("note b, edited");

    QTemporaryDir other;
    QFile::copy(f.path("a.md"), other.filePath("a.md"));
    const QByteArray otherA = "a different a";
    { QFile x(other.filePath("a.md")); QVERIFY(x.open(QIODevice::WriteOnly)); x.write(otherA); }

    // What the change-of-folder flow does, with the copies already made.
    f.storage->prepareNotesFolderChange();
    QCOMPARE(f.read("b.md"), QByteArray("note b, edited")); // flushed into the old folder
    QVERIFY(m.dirtyIDs().isEmpty());
    QVERIFY(QFile::copy(f.path("a.md"), other.filePath("a 2.md")));
    QVERIFY(QFile::copy(f.path("b.md"), other.filePath("b.md")));
    f.storage->changeNotesFolder(other.path(), {{"a.md", QStringLiteral("a 2.md")}});

    QCOMPARE(m.notes().size(), 3);
    const Note *movedA = noteNamed(m, "a 2.md");
    QVERIFY(movedA);
    QCOMPARE(movedA->id, a);
    QCOMPARE(noteNamed(m, "b.md")->id, b);
    QVERIFY(noteNamed(m, "a.md")->id != a);
    QCOMPARE(m.currentNote()->id, b);
    QCOMPARE(m.openNoteIDs(), QList<QUuid>{b});
    // The watcher follows the new folder.
    writeInPlace(other.filePath("b.md"), "b from elsewhere");
    QTRY_COMPARE_WITH_TIMEOUT(m.currentNote()->content.toString(), QStringLiteral("b from elsewhere"), 5000);
}

void TestNotesReconcile::folderChangeToEmptyFolderCreatesUntitled()
{
    NotesFixture f;
    f.write("a.md", "a");
    NotesManager m(*f.storage);
    QTemporaryDir empty;
    f.storage->changeNotesFolder(empty.path(), {});
    QCOMPARE(fileNames(m.notes()), QStringList{"Untitled.md"});
    QCOMPARE(m.currentNote()->id, m.notes().first().id);
    QCOMPARE(m.openNoteIDs(), QList<QUuid>{m.notes().first().id});
    QVERIFY(QFile::exists(empty.filePath("Untitled.md")));
}

void TestNotesReconcile::saveNeverOverwritesAnOutsideChange()
{
    // The other program writes through a second link to the file, so the
    // folder sees no event and no pass runs: only the save can notice.
    NotesFixture f;
    f.write("Ideas.md", "Ideas", 100);
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath("link.md");
    QVERIFY(::link(QFile::encodeName(f.path("Ideas.md")).constData(), QFile::encodeName(link).constData()) == 0);
    NotesManager m(*f.storage);
    const QUuid id = m.currentNote()->id;

    m.updateContent("Ideas, typed here");
    writeInPlace(link, "Ideas, synced from another machine");
    // Dated by the system clock here: the date before the save and the one
    // after it are both accepted, so a save across midnight passes too.
    const auto copyOn = [](const QDate &d) { return "Ideas (conflict " + d.toString(Qt::ISODate) + ").md"; };
    const QString dayBefore = copyOn(QDate::currentDate());
    QTRY_VERIFY_WITH_TIMEOUT(f.exists(dayBefore) || f.exists(copyOn(QDate::currentDate())), 10000);
    const QString copy = f.exists(dayBefore) ? dayBefore : copyOn(QDate::currentDate());
    QCOMPARE(f.read("Ideas.md"), QByteArray("Ideas, synced from another machine"));
    QCOMPARE(f.read(copy), QByteArray("Ideas, typed here"));
    QCOMPARE(m.currentNote()->id, id);
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("Ideas, synced from another machine"));
    QCOMPARE(fileNames(m.notes()), (QStringList{copy, "Ideas.md"}));
    QVERIFY(m.dirtyIDs().isEmpty());

    // Once the model holds the file's text, saving goes on as usual.
    m.updateContent("Ideas, synced, then edited");
    QTRY_COMPARE_WITH_TIMEOUT(f.read("Ideas.md"), QByteArray("Ideas, synced, then edited"), 5000);
    QCOMPARE(f.files().size(), 2);
}

void TestNotesReconcile::saveCatchesAChangeThatKeepsSizeAndTime()
{
    // After a save of the model's, another program writes the same number
    // of bytes into the file through a second link (no folder event) and
    // sets its modification time back: only the change time tells.
    NotesFixture f;
    f.write("Ideas.md", "Ideas", 100);
    NotesManager m(*f.storage);
    m.updateContent("Ideas\nmine");
    QTRY_COMPARE_WITH_TIMEOUT(f.read("Ideas.md"), QByteArray("Ideas\nmine"), 5000);
    QVERIFY(settle(m));
    struct stat saved {};
    QVERIFY(::stat(QFile::encodeName(f.path("Ideas.md")).constData(), &saved) == 0);
    QTemporaryDir elsewhere;
    const QByteArray link = QFile::encodeName(elsewhere.filePath("link.md"));
    QVERIFY(::link(QFile::encodeName(f.path("Ideas.md")).constData(), link.constData()) == 0);
    FileClock::waitPast(qint64(saved.st_ctim.tv_sec) * 1'000'000'000 + saved.st_ctim.tv_nsec);
    writeInPlace(QFile::decodeName(link), "Ideas\nyour");
    const timespec times[2] = {{0, UTIME_OMIT}, saved.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, link.constData(), times, 0) == 0);

    m.updateContent("Ideas\nmine, more");
    const auto copyOn = [](const QDate &d) { return "Ideas (conflict " + d.toString(Qt::ISODate) + ").md"; };
    const QString dayBefore = copyOn(QDate::currentDate());
    QTRY_VERIFY_WITH_TIMEOUT(f.exists(dayBefore) || f.exists(copyOn(QDate::currentDate())), 10000);
    const QString copy = f.exists(dayBefore) ? dayBefore : copyOn(QDate::currentDate());
    QCOMPARE(f.read("Ideas.md"), QByteArray("Ideas\nyour"));
    QCOMPARE(f.read(copy), QByteArray("Ideas\nmine, more"));
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("Ideas\nyour"));
}

void TestNotesReconcile::ownSaveIsNotReadAgain()
{
    // Counts the files that the passes on this thread read.
    struct CountingStorage : FileStorageService {
        using FileStorageService::FileStorageService;
        int filesRead = 0;
        FolderScanner::Result scanNotes(const FolderScanner::Records &known, const FolderScanner::Untrusted &untrusted,
                                        const FolderScanner::OwnWrites &own) override
        {
            FolderScanner::Result scan = FileStorageService::scanNotes(known, untrusted, own);
            filesRead += scan.filesRead;
            return scan;
        }
    };
    NotesFixture f;
    f.write("Ideas.md", "Ideas", 100);
    f.write("Other.md", "Other", 100);
    CountingStorage storage(f.base.path());
    storage.setTrustMargin(std::chrono::nanoseconds(0)); // what a pass reads is trusted at once
    NotesManager m(storage);
    for (const Note &note : m.notes())
        if (note.filename == "Ideas.md")
            m.select(note);
    m.reconcileWithDisk();
    QVERIFY(settle(m));

    // The model's own save, and the pass its folder event asks for: the
    // file is known as written, and nothing is read.
    storage.filesRead = 0;
    m.updateContent("Ideas\nmine");
    QTRY_COMPARE_WITH_TIMEOUT(f.read("Ideas.md"), QByteArray("Ideas\nmine"), 5000);
    m.reconcileWithDisk();
    QCOMPARE(storage.filesRead, 0);
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("Ideas\nmine"));
    QVERIFY(settle(m));
    m.reconcileWithDisk();
    QCOMPARE(storage.filesRead, 0);

    // Another program's change after it is read and taken in.
    struct stat saved {};
    QVERIFY(::stat(QFile::encodeName(f.path("Ideas.md")).constData(), &saved) == 0);
    FileClock::waitPast(qint64(saved.st_ctim.tv_sec) * 1'000'000'000 + saved.st_ctim.tv_nsec);
    writeInPlace(f.path("Ideas.md"), "Ideas\nyour");
    m.reconcileWithDisk();
    QCOMPARE(storage.filesRead, 1);
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("Ideas\nyour"));
}

void TestNotesReconcile::flushKeepsAnOutsideChangeToo_data()
{
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<bool>("conflict");
    QTest::newRow("other text") << QByteArray("a, theirs") << true;
    // Another copy of the same edit (a sync from another machine): nothing of
    // theirs would be lost, so the save goes ahead without a conflict copy.
    QTest::newRow("the very text being saved") << QByteArray("a, mine") << false;
}

void TestNotesReconcile::flushKeepsAnOutsideChangeToo()
{
    QFETCH(QByteArray, theirs);
    QFETCH(bool, conflict);
    NotesFixture f;
    f.write("a.md", "a", 100);
    NotesManager m(*f.storage);
    m.setConflictClock(conflictMoment);
    m.updateContent("a, mine");
    replaceAtomically(f.path("a.md"), theirs);
    m.flushPendingSaves(); // before any pass could see the change
    const QString copy = "a (conflict " + conflictDate + ").md";
    QCOMPARE(f.read("a.md"), theirs);
    QCOMPARE(f.exists(copy), conflict);
    if (conflict)
        QCOMPARE(f.read(copy), QByteArray("a, mine"));
    QCOMPARE(m.notes().size(), conflict ? 2 : 1);
    QVERIFY(m.dirtyIDs().isEmpty());
    // Later edits are saved as usual.
    m.select(m.notes().last());
    m.updateContent("a, then more");
    m.flushPendingSaves();
    QCOMPARE(f.read("a.md"), QByteArray("a, then more"));
    QCOMPARE(f.files().size(), conflict ? 2 : 1);
}

void TestNotesReconcile::conflictCopyThatCannotBeWrittenIsKept()
{
    ScriptedDialogs dialogs;
    NotesFixture f;
    // Ideas below Other: the pass walks up the list by position, and must
    // not be disturbed by another pass that comes due meanwhile.
    f.write("Ideas.md", "Ideas", 200);
    f.write("Other.md", "Other", 100);
    NotesManager m(*f.storage);
    m.setConflictClock(conflictMoment);
    m.select(*noteNamed(m, "Ideas.md"));
    const QString mine = "Ideas\n" + QString(4000, 'x');
    m.updateContent(mine);
    writeInPlace(f.path("Ideas.md"), "Ideas, theirs");
    const QString copy = "Ideas (conflict " + conflictDate + ").md";

    FileSizeLimit limit(2000); // the copy cannot be written
    // While the failure is reported, another program adds a file and both
    // the folder pass and the debounced save come due.
    whileReporting(m, [&] {
        f.write("new.md", "new");
        QTest::qWait(NotesManager::saveDelayMs + 200);
    });
    m.reconcileWithDisk();
    QVERIFY(dialogs.alerts().isEmpty());
    QCOMPARE(m.saveFailures().size(), 1);
    QCOMPARE(m.saveFailures().first().message, QStringLiteral("Could not save \u201CIdeas\u201D"));
    QVERIFY(!f.exists(copy));
    QCOMPARE(f.read("Ideas.md"), QByteArray("Ideas, theirs"));
    QTRY_VERIFY_WITH_TIMEOUT(noteNamed(m, "new.md"), 5000); // the pass that came due runs afterwards
    QCOMPARE(fileNames(m.notes()), (QStringList{"new.md", "Other.md", copy, "Ideas.md"}));
    QCOMPARE(noteNamed(m, "new.md")->content.toString(), QStringLiteral("new"));
    QCOMPARE(noteNamed(m, copy)->content.toString(), mine);
    QCOMPARE(noteNamed(m, "Ideas.md")->content.toString(), QStringLiteral("Ideas, theirs"));
    QCOMPARE(noteNamed(m, "Other.md")->content.toString(), QStringLiteral("Other"));
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("Ideas, theirs"));

    m.reconcileWithDisk(); // still no file: the copy stays in the list
    QVERIFY(noteNamed(m, copy));
    limit.restore();
    m.flushPendingSaves();
    QCOMPARE(f.read(copy), mine.toUtf8());
    QCOMPARE(f.read("Ideas.md"), QByteArray("Ideas, theirs"));
    QVERIFY(m.saveFailures().isEmpty()); // written at last
    QVERIFY(dialogs.alerts().isEmpty());
}

void TestNotesReconcile::unlistableFolderIsNeverTakenAsEmpty()
{
    ScriptedDialogs dialogs;
    NotesFixture f;
    f.write("a.md", "a", 100);
    f.write("b.md", "b", 200);
    NotesManager m(*f.storage);
    const QList<Note> before = m.notes();
    const QStringList index = f.indexFiles();
    m.updateContent("a, typed while the folder is away");

    // The folder is moved away (the same as an unplugged drive for the path).
    const QString away = f.folder() + " moved";
    QVERIFY(QDir().rename(f.folder(), away));
    m.reconcileWithDisk();
    becomeActive();
    QTest::qWait(NotesManager::saveDelayMs + 300); // the pending save fails, the watcher fires
    QTRY_COMPARE_WITH_TIMEOUT(m.saveFailures().size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!m.isScanning(), 5000);
    QCOMPARE(m.notes().size(), 2);
    QCOMPARE(fileNames(m.notes()), fileNames(before));
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("a, typed while the folder is away"));
    QCOMPARE(f.indexFiles(), index);
    QCOMPARE(m.saveFailures().size(), 1);
    QVERIFY(m.saveFailures().first().message.startsWith("Could not save"));
    QVERIFY(dialogs.alerts().isEmpty());
    QVERIFY(!QDir(away).exists("Untitled.md"));

    // Back in place: the next edit is written, and passes work again.
    QVERIFY(QDir().rename(away, f.folder()));
    m.updateContent("a, written at last");
    QTRY_COMPARE_WITH_TIMEOUT(f.read("a.md"), QByteArray("a, written at last"), 5000);
    becomeActive();
    writeInPlace(f.path("b.md"), "b, outside");
    QTRY_COMPARE_WITH_TIMEOUT(noteNamed(m, "b.md")->content.toString(), QStringLiteral("b, outside"), 5000);
}

void TestNotesReconcile::unmountedDriveIsNeverTakenAsEmpty()
{
    // The notes live on a drive of their own; when it goes away its empty
    // mount point is left at the same path and lists fine, as an empty folder.
    NotesFixture f;
    QTemporaryDir mountPoint;
    const QByteArray target = QFile::encodeName(mountPoint.path());
    if (::mount("vellomar-test", target.constData(), "tmpfs", 0, nullptr) != 0)
        QSKIP("mounting a file system needs privileges this run does not have");
    f.storage->setNotesFolder(mountPoint.path());
    f.write("a.md", "a", 100);
    f.write("b.md", "b", 200);
    bool mounted = true;
    auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(target.constData(), MNT_DETACH);
    });
    {
        NotesManager m(*f.storage);
        QCOMPARE(m.notes().size(), 2);
        QVERIFY(QFile::remove(f.indexPath()));
        QVERIFY(::umount2(target.constData(), MNT_DETACH) == 0);
        mounted = false;
        QVERIFY(QDir(mountPoint.path()).exists());
        m.reconcileWithDisk();
        becomeActive();
        QVERIFY(settle(m));
        QCOMPARE(fileNames(m.notes()), (QStringList{"a.md", "b.md"}));
        QVERIFY(!QFile::exists(f.indexPath()));
        QVERIFY(QDir(mountPoint.path()).entryList(QDir::Files).isEmpty()); // no "Untitled" on the mount point
    }
}

void TestNotesReconcile::unmountedDriveTakesNoWrites()
{
    // The notes folder, which also holds the index, is the mount point of a
    // drive. The drive is a tmpfs mounted elsewhere and bound onto the mount
    // point, so that it can come back with its files after going away.
    ScriptedDialogs dialogs;
    QTemporaryDir drive;
    QTemporaryDir mountPoint;
    const QByteArray driveAt = QFile::encodeName(drive.path());
    const QByteArray target = QFile::encodeName(mountPoint.path());
    if (::mount("vellomar-test", driveAt.constData(), "tmpfs", 0, nullptr) != 0)
        QSKIP("mounting a file system needs privileges this run does not have");
    auto unmountDrive = qScopeGuard([&] { ::umount2(driveAt.constData(), MNT_DETACH); });
    auto bind = [&] { return ::mount(driveAt.constData(), target.constData(), nullptr, MS_BIND, nullptr) == 0; };
    QVERIFY(bind());
    bool bound = true;
    auto unbind = qScopeGuard([&] {
        if (bound)
            ::umount2(target.constData(), MNT_DETACH);
    });
    auto underMountPoint = [&] {
        return QDir(mountPoint.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };

    FileStorageService storage(mountPoint.path());
    storage.setNotesFolder(mountPoint.path());
    Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, true);
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(mountPoint.path() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("a.md"), "a");
    write(QStringLiteral("b.md"), "b");
    {
        NotesManager m(storage);
        QCOMPARE(m.notes().size(), 2);
        m.select(*noteNamed(m, "a.md"));
        const QUuid a = m.currentNote()->id;

        QVERIFY(::umount2(target.constData(), MNT_DETACH) == 0);
        bound = false;
        QVERIFY(underMountPoint().isEmpty());

        // Every writer: the save, a new note, the readable rename, the index.
        m.updateContent(QStringLiteral("Typed away\nwhile the drive is gone"));
        m.flushPendingSaves();
        QVERIFY(!storage.renameToReadableName(*m.currentNote()));
        m.moveNoteToEnd(a);
        m.createNote();
        QCOMPARE(underMountPoint(), QStringList());

        // It failed as a save into a missing folder fails: told, the text
        // kept in the model, and kept in the recovery folder at the end.
        QVERIFY(m.dirtyIDs().contains(a));
        QVERIFY(!m.saveFailures().isEmpty());
        QCOMPARE(m.saveFailures().first().message, QStringLiteral("Could not save \u201CTyped away\u201D"));
        QVERIFY2(m.saveFailures().first().informativeText.contains(QStringLiteral("no longer on the drive")),
                 qPrintable(m.saveFailures().first().informativeText));
        const NotesManager::QuitFlush flush = m.flushBeforeQuit();
        QCOMPARE(flush.lost.size(), 0);
        QCOMPARE(flush.kept.size(), 1);
        QFile kept(flush.kept.first().path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("Typed away\nwhile the drive is gone"));
        QCOMPARE(underMountPoint(), QStringList());

        // The drive is back with what it held: the next save writes the text there.
        QVERIFY(bind());
        bound = true;
        m.flushPendingSaves();
        QFile onDrive(mountPoint.path() + QStringLiteral("/a.md"));
        QVERIFY(onDrive.open(QIODevice::ReadOnly));
        QCOMPARE(onDrive.readAll(), QByteArray("Typed away\nwhile the drive is gone"));
        QVERIFY(!m.dirtyIDs().contains(a));
    }
    QVERIFY(QFile::exists(mountPoint.path() + QStringLiteral("/b.md")));
}

void TestNotesReconcile::undoneBindMountTakesNoWrites()
{
    // The notes folder is a bind mount of another folder of the same file
    // system: undone, the folder below shows at the path, on the same device.
    QTemporaryDir place;
    const QString drive = place.filePath(QStringLiteral("drive"));
    const QString mountPoint = place.filePath(QStringLiteral("notes"));
    QVERIFY(QDir().mkpath(drive) && QDir().mkpath(mountPoint));
    const QByteArray source = QFile::encodeName(drive);
    const QByteArray target = QFile::encodeName(mountPoint);
    if (::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
        QSKIP("mounting a file system needs privileges this run does not have");
    bool bound = true;
    auto unbind = qScopeGuard([&] {
        if (bound)
            ::umount2(target.constData(), MNT_DETACH);
    });
    NotesFixture f;
    f.storage->setNotesFolder(mountPoint);
    f.write("a.md", "a");
    NotesManager m(*f.storage);
    QCOMPARE(fileNames(m.notes()), QStringList{"a.md"});

    QVERIFY(::umount2(target.constData(), MNT_DETACH) == 0);
    bound = false;
    m.updateContent(QStringLiteral("a\ntyped while unbound"));
    m.flushPendingSaves();
    QCOMPARE(QDir(mountPoint).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!m.saveFailures().isEmpty());
    QVERIFY2(m.saveFailures().first().informativeText.contains(QStringLiteral("no longer on the drive")),
             qPrintable(m.saveFailures().first().informativeText));

    // Bound again (another mount, the same folder): the text lands.
    QVERIFY(::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) == 0);
    bound = true;
    m.flushPendingSaves();
    QCOMPARE(f.read("a.md"), QByteArray("a\ntyped while unbound"));
    QVERIFY(m.saveFailures().isEmpty());
}

void TestNotesReconcile::driveBackUnderANewNumberTakesTheWrites()
{
    // A drive plugged in again often comes back under another device
    // number: here a new file system holding the same files.
    QTemporaryDir mountPoint;
    const QByteArray target = QFile::encodeName(mountPoint.path());
    if (::mount("vellomar-test", target.constData(), "tmpfs", 0, nullptr) != 0)
        QSKIP("mounting a file system needs privileges this run does not have");
    bool mounted = true;
    auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(target.constData(), MNT_DETACH);
    });
    auto deviceAt = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
    };
    NotesFixture f; // the index is elsewhere
    f.storage->setNotesFolder(mountPoint.path());
    f.write("a.md", "a");
    f.write("b.md", "b");
    const QByteArray b = f.read("b.md");
    const dev_t before = deviceAt(mountPoint.path());
    NotesManager m(*f.storage);
    m.select(*noteNamed(m, "a.md"));

    QVERIFY(::umount2(target.constData(), MNT_DETACH) == 0);
    mounted = false;
    m.updateContent(QStringLiteral("a\ntyped while unplugged"));
    m.flushPendingSaves();
    QVERIFY(QDir(mountPoint.path()).isEmpty());
    QVERIFY(!m.saveFailures().isEmpty());

    // Another drive takes the number meanwhile, as a stick plugged in
    // between would.
    QTemporaryDir other;
    const QByteArray otherAt = QFile::encodeName(other.path());
    QVERIFY(::mount("vellomar-test", otherAt.constData(), "tmpfs", 0, nullptr) == 0);
    auto unmountOther = qScopeGuard([&] { ::umount2(otherAt.constData(), MNT_DETACH); });
    QVERIFY(::mount("vellomar-test", target.constData(), "tmpfs", 0, nullptr) == 0);
    mounted = true;
    QVERIFY(deviceAt(mountPoint.path()) != before);
    f.write("a.md", "a");
    f.write("b.md", b);
    m.flushPendingSaves(); // nothing restarted, no pass ran
    QCOMPARE(f.read("a.md"), QByteArray("a\ntyped while unplugged"));
    QVERIFY(m.saveFailures().isEmpty());
}

void TestNotesReconcile::quittingWritesPendingEdits()
{
    NotesFixture f;
    f.write("a.md", "a", 100);
    f.write("b.md", "b", 200);
    NotesManager m(*f.storage);
    m.select(*noteNamed(m, "b.md"));
    m.updateContent("b, last words");
    m.select(*noteNamed(m, "a.md"));
    m.updateContent("a, last words");
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec(); // emits aboutToQuit on its way out
    QCOMPARE(f.read("a.md"), QByteArray("a, last words"));
    QCOMPARE(f.read("b.md"), QByteArray("b, last words"));
    QVERIFY(m.dirtyIDs().isEmpty());
}

void TestNotesReconcile::saveWhileAScanRunsIsNotUndone()
{
    NotesFixture f;
    f.write("a.md", "a", 100);
    f.write("b.md", "b", 200);
    NotesManager m(*f.storage);
    QCOMPARE(m.currentNote()->filename, QStringLiteral("a.md"));
    // The scan reads the folder before the save below (and finds an outside
    // change to merge); its result comes in only afterwards.
    writeInPlace(f.path("b.md"), "b, outside");
    m.requestReconcile();
    QVERIFY(m.isScanning());
    QThreadPool::globalInstance()->waitForDone();
    m.updateContent("a, saved while the folder was scanned");
    m.flushPendingSaves();
    QCOMPARE(f.read("a.md"), QByteArray("a, saved while the folder was scanned"));
    QTRY_VERIFY_WITH_TIMEOUT(!m.isScanning(), 5000);
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("a, saved while the folder was scanned"));
    QCOMPARE(m.notes().size(), 2);
    QCOMPARE(f.files(), (QStringList{"a.md", "b.md"}));
    QCOMPARE(f.read("a.md"), QByteArray("a, saved while the folder was scanned"));
    QCOMPARE(noteNamed(m, "b.md")->content.toString(), QStringLiteral("b, outside"));
}

void TestNotesReconcile::changeBetweenLoadAndFirstPassIsMerged()
{
    // The file is changed before the load and, with no margin, what the load
    // read is trusted; a change right after the load still differs in
    // identity (its modification time is a hundred seconds later).
    NotesFixture f;
    f.storage->setTrustMargin(std::chrono::nanoseconds(0));
    f.write("a.md", "old text", 100);
    NotesManager m(*f.storage);
    writeInPlace(f.path("a.md"), "new text"); // same size, same second
    m.reconcileWithDisk();
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("new text"));
}

void TestNotesReconcile::scanThatEndsDuringAMergeWaitsForIt()
{
    ScriptedDialogs dialogs;
    NotesFixture f;
    f.write("Ideas.md", "Ideas", 200);
    NotesManager m(*f.storage);
    m.updateContent("Ideas\n" + QString(4000, 'x'));
    writeInPlace(f.path("Ideas.md"), "Ideas, theirs");
    FileSizeLimit limit(2000); // the conflict copy cannot be written: its failure is reported mid-merge
    bool scanningAgain = true;
    whileReporting(m, [&] {
        f.write("new.md", "new");
        m.requestReconcile();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents(); // its result comes in while the merge is under way
        scanningAgain = m.isScanning();
    });
    m.reconcileWithDisk();
    QCOMPARE(m.saveFailures().size(), 1);
    QVERIFY(dialogs.alerts().isEmpty());
    // Not scanned again at once (again and again while the listener runs),
    // but once the merge is done.
    QVERIFY(!scanningAgain);
    limit.restore();
    QTRY_VERIFY_WITH_TIMEOUT(noteNamed(m, "new.md"), 5000);
}

QTEST_MAIN(TestNotesReconcile)
#include "tst_notesreconcile.moc"
