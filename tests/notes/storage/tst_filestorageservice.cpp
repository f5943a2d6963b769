/*
 * Exercises FileStorageService end to end on real temporary folders. The service chooses its notes
 * folder from the stored setting, a legacy application folder, or a Documents default, and reports
 * a missing folder as a state rather than creating it. It scans Markdown files into notes, taking
 * identifiers from the index or UUID file names. It trashes and deletes files, renames notes to
 * readable names without overwriting anything, and writes the index only when its bytes differ.
 * init() clears the settings and the application and Documents folders before every test, so each
 * folder-choice test sees a fresh start. Fixture gives a service on its own base folder that
 * touches no settings, and RecordingDesktop captures trash and placeholder-download calls instead
 * of performing them.
 */
#include "notes/storage/FileStorageService.h"
#include "notes/storage/ReadableNames.h"
#include "notes/storage/NoteIndexEntry.h"
#include "platform/Paths.h"
#include "support/RecordingDesktop.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cstdio>
#include <memory>
#include <thread>

#include <sys/stat.h>

using FolderState = FileStorageService::FolderState;
using TrashKind = FileStorageService::TrashOutcome::Kind;

namespace {
// Fixed identifiers let index contents and file names be compared byte for byte; idB's lower-case
// text is also used as a note's file name below.
const QUuid idA = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const QUuid idB = QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));

// Parent folders are made first so nested paths such as "taken.md/inside.txt" can be written; a
// failed open records a test failure naming the path.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

// A missing or unreadable file yields an empty array, so a comparison against expected content
// fails instead of aborting.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a note in memory only, with both dates set to now and a fresh UUID unless one is given;
// nothing is written to disk.
Note note(const QString &filename, const QString &content = {}, const QUuid &id = QUuid::createUuid())
{
    const QDateTime now = QDateTime::currentDateTime();
    return Note {id, content, now, now, filename};
}

// Sorting makes the comparison independent of scan order; the sort is by code unit, so
// ".hidden.md" precedes "NOTE.MD", which precedes "empty.md".
QStringList filenames(const QList<Note> &notes)
{
    QStringList names;
    for (const Note &n : notes)
        names << n.filename;
    names.sort();
    return names;
}

// Returns a pointer into the list, valid only while that list lives; a missing name gives nullptr,
// which the callers dereference directly.
const Note *find(const QList<Note> &notes, const QString &filename)
{
    for (const Note &n : notes) {
        if (n.filename == filename)
            return &n;
    }
    return nullptr;
}
} // namespace

// A service on a temporary base folder, as the tests and benchmarks use it.
struct Fixture {
    TestFolder base;
    // Given a base path, the service uses base/Notes and base/index.json and stores nothing in the
    // settings.
    std::unique_ptr<FileStorageService> service = std::make_unique<FileStorageService>(base.path());
    QString notes() const { return service->notesDirectory(); }
    QString inNotes(const QString &name) const { return notes() + u'/' + name; }
    void write(const QString &name, const QByteArray &bytes) const { writeBytes(inNotes(name), bytes); }
};

class TestFileStorageService : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Removing both keys and both folders before each test means the service constructed with
        // no arguments behaves as on a first start.
        Settings::shared().remove(SettingsKeys::notesFolderPath);
        Settings::shared().remove(SettingsKeys::notesFolderDocumentsRefused);
        QDir(Paths::applicationFolder()).removeRecursively();
        QDir(Paths::documentsFolder()).removeRecursively();
    }

    // --- Choosing the notes folder -------------------------------------------------------

    void baseUsesItsOwnNotesFolderAndNoSettings()
    {
        Fixture f;
        QCOMPARE(f.notes(), f.base.path() + "/Notes");
        QVERIFY(QFileInfo(f.notes()).isDir());
        QCOMPARE(f.service->folderState(), FolderState::ok());
        QCOMPARE(f.service->indexFilePath(), f.base.path() + "/index.json");
        QVERIFY(!Settings::shared().contains(SettingsKeys::notesFolderPath));
        QVERIFY(!Settings::shared().contains(SettingsKeys::notesFolderDocumentsRefused));
    }

    void storedPathThatIsNoFolderIsMissing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("regular file") << "file";
        QTest::newRow("removed folder") << "gone";
        QTest::newRow("empty text") << "empty";
        QTest::newRow("relative path") << "relative";
    }
    // Each stored value must be reported as missing, including a relative path that does exist
    // relative to the working folder.
    void storedPathThatIsNoFolderIsMissing()
    {
        QFETCH(QString, kind);
        TestFolder place;
        QString stored;
        if (kind == "file") {
            stored = place.filePath("notes.txt");
            place.write("notes.txt", "x");
        } else if (kind == "gone") {
            stored = place.filePath("Gone");
        } else if (kind == "relative") {
            stored = "Notes";
            QDir().mkpath(QDir::currentPath() + "/Notes"); // exists relative to the working folder
        }
        Settings::shared().setString(SettingsKeys::notesFolderPath, stored);
        FileStorageService service;
        // The missing state carries the stored text unchanged, and notesDirectory reports that
        // same text.
        QCOMPARE(service.folderState(), FolderState::missing(stored));
        QCOMPARE(service.notesDirectory(), stored);
        // Nothing is created and the setting is left as it was.
        if (kind == "gone")
            QVERIFY(!QFileInfo::exists(stored));
        if (kind == "file")
            QVERIFY(QFileInfo(stored).isFile());
        // A missing stored folder must not make the service fall back to creating the Documents
        // folder.
        QVERIFY(!QFileInfo::exists(FileStorageService::makeDocumentsFolderURL()));
        QCOMPARE(Settings::shared().optionalString(SettingsKeys::notesFolderPath), std::optional<QString>(stored));
        QVERIFY(!Settings::shared().contains(SettingsKeys::notesFolderDocumentsRefused));
    }

    void storedFolderIsUsed()
    {
        TestFolder place;
        // The stored path ends in a slash; the service reports it without one.
        Settings::shared().setString(SettingsKeys::notesFolderPath, place.path() + "/");
        FileStorageService service;
        QCOMPARE(service.notesDirectory(), place.path());
        QCOMPARE(service.folderState(), FolderState::ok());
    }

    void legacyFolderIsKept_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("sub-folder named x.md") << "folder";
        QTest::newRow("upper-case extension") << "upper";
        QTest::newRow("index file beside an empty legacy folder") << "index";
    }
    // Any of these three layouts under the application folder counts as an earlier install, so the
    // service adopts its Notes folder, records it in the settings and leaves Documents alone. A
    // folder named like a note, an upper-case extension, or an index beside an empty Notes folder
    // each suffices.
    void legacyFolderIsKept()
    {
        QFETCH(QString, what);
        const QString app = Paths::applicationFolder();
        if (what == "folder")
            QDir().mkpath(app + "/Notes/x.md");
        else if (what == "upper")
            writeBytes(app + "/Notes/OLD.MD", "old");
        else {
            QDir().mkpath(app + "/Notes");
            writeBytes(app + "/index.json", "[]");
        }
        FileStorageService service;
        QCOMPARE(service.notesDirectory(), app + "/Notes");
        QCOMPARE(service.folderState(), FolderState::ok());
        QCOMPARE(Settings::shared().string(SettingsKeys::notesFolderPath), app + "/Notes");
        QVERIFY(!QFileInfo::exists(FileStorageService::makeDocumentsFolderURL()));
    }

    void lostSettingFindsTheDefaultFolderAgain()
    {
        // A first start settles on Documents and writes the index; then the
        // settings are lost. The index must not send the notes to a legacy
        // folder that was never made.
        const QString documents = Paths::documentsFolder() + "/Vellomar";
        {
            FileStorageService first;
            writeBytes(documents + "/Plans.md", "Plans");
            // Writing the index creates the application folder and index.json, the same shape that
            // makes legacyFolderIsKept adopt the legacy folder.
            QVERIFY(first.writeIndex(first.scanNotes().notes));
        }
        Settings::shared().remove(SettingsKeys::notesFolderPath);
        FileStorageService service;
        QCOMPARE(service.notesDirectory(), documents);
        QCOMPARE(service.folderState(), FolderState::ok());
        QCOMPARE(service.scanNotes().notes.size(), 1);
        // The Documents folder wins again and no legacy Notes folder appears, even though an index
        // now sits in the application folder.
        QVERIFY(!QFileInfo::exists(Paths::applicationFolder() + "/Notes"));
    }

    void freshStartUsesDocumentsAndKeepsTheIndex()
    {
        // Nothing exists yet: no settings, no application folder.
        QVERIFY(!QFileInfo::exists(Paths::applicationFolder()));
        {
            FileStorageService service;
            const QString documents = Paths::documentsFolder() + "/Vellomar";
            QCOMPARE(FileStorageService::makeDocumentsFolderURL(), documents);
            QCOMPARE(service.notesDirectory(), documents);
            QVERIFY(QFileInfo(documents).isDir());
            QCOMPARE(service.folderState(), FolderState::ok());
            // A first start records both the chosen folder and a refused flag of false.
            QCOMPARE(Settings::shared().string(SettingsKeys::notesFolderPath), documents);
            QCOMPARE(Settings::shared().optionalBoolean(SettingsKeys::notesFolderDocumentsRefused),
                     std::optional<bool>(false));

            // The index goes to the application folder, which nothing has made yet.
            writeBytes(documents + "/Plans.md", "Plans");
            const QList<Note> loaded = service.scanNotes().notes;
            QCOMPARE(loaded.size(), 1);
            QVERIFY(service.writeIndex(loaded));
            QVERIFY(QFileInfo::exists(Paths::applicationFolder() + "/index.json"));
        }
        // A second start keeps the identifier of the note named by its title.
        FileStorageService again;
        QCOMPARE(again.scanNotes().notes.size(), 1);
        // The identifier scanned at the second start appears in the saved order, so the index
        // carried it across starts.
        QCOMPARE(again.loadOrder(), QList<QUuid>({again.scanNotes().notes.constFirst().id}));
    }

    void documentsRefusedFallsBackToLegacy()
    {
        // Something that is not a folder stands where the default folder would go.
        writeBytes(FileStorageService::makeDocumentsFolderURL(), "in the way");
        FileStorageService service;
        const QString legacy = Paths::applicationFolder() + "/Notes";
        QCOMPARE(service.notesDirectory(), legacy);
        QVERIFY(QFileInfo(legacy).isDir());
        QCOMPARE(service.folderState(), FolderState::ok());
        // The refusal is recorded as true and the legacy path is stored in its place.
        QCOMPARE(Settings::shared().optionalBoolean(SettingsKeys::notesFolderDocumentsRefused),
                 std::optional<bool>(true));
        QCOMPARE(Settings::shared().string(SettingsKeys::notesFolderPath), legacy);
    }

    void setNotesFolderStoresEvenAMissingFolder()
    {
        Fixture f;
        Settings::shared().setBoolean(SettingsKeys::notesFolderDocumentsRefused, true);
        TestFolder other;
        // A missing folder is stored as chosen and reported as missing, but never created.
        f.service->setNotesFolder(other.path() + "/Later");
        QCOMPARE(f.service->folderState(), FolderState::missing(other.path() + "/Later"));
        QVERIFY(!QFileInfo::exists(other.path() + "/Later"));
        QCOMPARE(Settings::shared().string(SettingsKeys::notesFolderPath), other.path() + "/Later");
        // The default of true passed to boolean() proves the key now holds false rather than being
        // absent.
        QCOMPARE(Settings::shared().boolean(SettingsKeys::notesFolderDocumentsRefused, true), false);

        f.service->setNotesFolder(other.path());
        QCOMPARE(f.service->notesDirectory(), other.path());
        QCOMPARE(f.service->folderState(), FolderState::ok());
    }

    void folderStateEquality()
    {
        QVERIFY(FolderState::ok() == FolderState::ok());
        QVERIFY(FolderState::missing("/a") == FolderState::missing("/a"));
        QVERIFY(FolderState::missing("/a") != FolderState::missing("/b"));
        QVERIFY(FolderState::missing("/a") != FolderState::ok());
        // Two Ok states compare equal even when one carries a path, so the path takes part in
        // equality only for missing states.
        QVERIFY((FolderState {FolderState::Kind::Ok, "/x"}) == FolderState::ok());
    }

    void sharedIsCreatedOnce()
    {
        FileStorageService *first = nullptr;
        FileStorageService *second = nullptr;
        // Two threads racing on the first call must receive one and the same instance.
        std::thread one([&] { first = &FileStorageService::shared(); });
        std::thread two([&] { second = &FileStorageService::shared(); });
        one.join();
        two.join();
        QVERIFY(first != nullptr);
        QCOMPARE(first, second);
        QCOMPARE(&FileStorageService::shared(), first);
    }

    // --- Listing and reading -------------------------------------------------------------

    void loadsOnlyRegularUtf8MarkdownFiles()
    {
        Fixture f;
        RecordingDesktop desktop;
        // Accepted: any letter case of the .md extension, hidden dot names, empty files and valid
        // UTF-8 with CRLF kept as is. Refused: other extensions, the invalid UTF-8 byte sequences
        // named by their files, placeholders, folders, symlinks and a named pipe.
        f.write("NOTE.MD", "upper");
        f.write(".hidden.md", "hidden");
        f.write("plain.md", "caf\xc3\xa9 \xf0\x9f\x91\x8d\r\n\r\nend");
        f.write("empty.md", "");
        f.write("other.txt", "text");
        f.write("bad byte.md", "ok \xff then");
        f.write("truncated.md", "ends inside \xe2\x82");
        f.write("overlong.md", "slash \xc0\xaf");
        f.write("surrogate.md", "half \xed\xa0\x80");
        f.write(".a.md.icloud", "placeholder");
        QDir().mkpath(f.inNotes("sub.md"));
        QFile::link(f.inNotes("plain.md"), f.inNotes("l.md"));
        // Scanning must skip a named pipe; opening it for reading would block with no writer.
        QVERIFY(::mkfifo(QFile::encodeName(f.inNotes("pipe.md")).constData(), 0600) == 0);

        const QList<Note> notes = f.service->scanNotes().notes;
        QCOMPARE(filenames(notes), QStringList({".hidden.md", "NOTE.MD", "empty.md", "plain.md"}));
        QCOMPARE(find(notes, "plain.md")->content.toString(), QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x91\x8d\r\n\r\nend"));
        QCOMPARE(find(notes, "empty.md")->content.toString(), QString());

        // Refused files stay exactly as they were.
        QCOMPARE(readBytes(f.inNotes("bad byte.md")), QByteArray("ok \xff then"));
        // A scan never triggers placeholder downloads; that happens only through
        // downloadPlaceholders.
        QVERIFY(desktop.placeholderDownloads.isEmpty());
    }

    void nameThatIsNotUtf8IsLeftAlone()
    {
        Fixture f;
        // Such a name would not map back to the same bytes, so a save or a
        // trash of the note would miss its file.
        const QByteArray raw = QFile::encodeName(f.notes()) + "/caf\xe9.md";
        FILE *file = std::fopen(raw.constData(), "w");
        QVERIFY(file);
        std::fputs("latin-1 name", file);
        std::fclose(file);
        f.write("good.md", "fine");
        QCOMPARE(filenames(f.service->scanNotes().notes), QStringList({"good.md"}));
    }

    void placeholdersAreDownloadedNotRead()
    {
        Fixture f;
        RecordingDesktop desktop;
        f.write(".a.md.icloud", "");
        f.write(".b.md.ICLOUD", "");
        f.write("c.md.icloud", "");
        f.service->downloadPlaceholders();
        // Only the dot-prefixed name with a lower-case suffix is requested; the upper-case suffix
        // and the name without a leading dot are ignored, and none of the three is loaded as a
        // note.
        QCOMPARE(desktop.placeholderDownloads, QStringList({f.inNotes(".a.md.icloud")}));
        QVERIFY(f.service->scanNotes().notes.isEmpty());
    }

    void unlistableFolderGivesNothing()
    {
        Fixture f;
        RecordingDesktop desktop;
        TestFolder place;
        place.write("file.md", "I am a file, not a folder");
        // The notes folder is pointed at a regular file: scanning and placeholder downloads find
        // nothing and report no error, while the folder holding that file does have Markdown
        // files.
        f.service->setNotesFolder(place.filePath("file.md"));
        QVERIFY(f.service->scanNotes().notes.isEmpty());
        QVERIFY(!f.service->hasMarkdownFiles(place.filePath("file.md")));
        f.service->downloadPlaceholders();
        QVERIFY(desktop.placeholderDownloads.isEmpty());
        QVERIFY(f.service->hasMarkdownFiles(place.path()));
    }

    void identifiersComeFromIndexThenUuidNames()
    {
        Fixture f;
        const QString lowerUuid = idB.toString(QUuid::WithoutBraces).toLower();
        f.write("Note.md", "indexed");
        f.write("note.md", "other case");
        f.write(lowerUuid + ".md", "named by its identifier");
        f.write("Loose.md", "no entry");
        writeBytes(f.service->indexFilePath(), NoteIndexEntry::encode({{idA, "Note.md"}}));

        const QList<Note> first = f.service->scanNotes().notes;
        // The index maps idA to "Note.md" only; "note.md" gets another identifier, so index
        // matching is case-sensitive.
        QCOMPARE(find(first, "Note.md")->id, idA);
        QVERIFY(find(first, "note.md")->id != idA);
        // A lower-case UUID name with no index entry is read back as that identifier, and again on
        // the next scan.
        QCOMPARE(find(first, lowerUuid + ".md")->id, idB);
        const QList<Note> second = f.service->scanNotes().notes;
        QCOMPARE(find(second, lowerUuid + ".md")->id, idB);
        // Without an entry or a UUID name the identifier is new on every load.
        QVERIFY(find(second, "Loose.md")->id != find(first, "Loose.md")->id);
        QVERIFY(!find(second, "Loose.md")->id.isNull());
    }

    void datesComeFromTheFile()
    {
        Fixture f;
        f.write("dated.md", "x");
        // A fixed past modification time, so it cannot be mistaken for the moment of writing.
        const QDateTime mtime = QDateTime::fromSecsSinceEpoch(1600000000);
        QFile file(f.inNotes("dated.md"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(mtime, QFileDevice::FileModificationTime));
        file.close();

        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const std::optional<Note> read = FileStorageService::readNoteFile(f.inNotes("dated.md"), {});
        QVERIFY(read);
        QCOMPARE(read->modifiedAt, mtime);
        // Instants in UTC: nothing per note depends on the local time zone.
        QCOMPARE(read->modifiedAt.timeSpec(), Qt::UTC);
        QCOMPARE(read->createdAt.timeSpec(), Qt::UTC);
        const QDateTime birth = QFileInfo(f.inNotes("dated.md")).birthTime();
        // Where the file system records a birth time it is used; otherwise createdAt falls between
        // one second before the read and now.
        if (birth.isValid())
            QCOMPARE(read->createdAt.toSecsSinceEpoch(), birth.toSecsSinceEpoch());
        else
            QVERIFY(read->createdAt >= before && read->createdAt <= QDateTime::currentDateTime());
        QCOMPARE(read->filename, QString("dated.md"));
    }

    // --- Writing, trashing, deleting ---------------------------------------------------------

    void trashOutcomes()
    {
        Fixture f;
        RecordingDesktop desktop;
        // An empty file name and a file already gone both count as trashed without asking the
        // desktop.
        QCOMPARE(f.service->trash(note("")).kind, TrashKind::Trashed);
        QCOMPARE(f.service->trash(note("gone.md")).kind, TrashKind::Trashed);
        QVERIFY(desktop.trashed.isEmpty());

        f.write("real.md", "bye");
        QCOMPARE(f.service->trash(note("real.md")).kind, TrashKind::Trashed);
        QVERIFY(!QFileInfo::exists(f.inNotes("real.md")));
        QCOMPARE(desktop.trashed, QStringList({f.inNotes("real.md")}));

        f.write("kept.md", "stay");
        // The desktop's status and message are passed through unchanged, and the file stays in
        // place for both failures.
        desktop.trashAnswer = TrashResult {TrashResult::Status::NoTrash, "no trash here"};
        const auto noTrash = f.service->trash(note("kept.md"));
        QCOMPARE(noTrash.kind, TrashKind::NoTrash);
        QCOMPARE(noTrash.error, QString("no trash here"));
        desktop.trashAnswer = TrashResult {TrashResult::Status::Failed, "refused"};
        const auto failed = f.service->trash(note("kept.md"));
        QCOMPARE(failed.kind, TrashKind::Failed);
        QCOMPARE(failed.error, QString("refused"));
        QVERIFY(QFileInfo::exists(f.inNotes("kept.md")));
    }

    void deletePermanently()
    {
        Fixture f;
        // nullopt means success; an empty name succeeds at once, while a missing file returns an
        // error value.
        QCOMPARE(f.service->deletePermanently(note("")), std::nullopt);
        QVERIFY(f.service->deletePermanently(note("gone.md")).has_value());
        f.write("real.md", "bye");
        QCOMPARE(f.service->deletePermanently(note("real.md")), std::nullopt);
        QVERIFY(!QFileInfo::exists(f.inNotes("real.md")));

        // A folder that has taken a note's name since is never removed with its contents.
        f.write("taken.md/inside.txt", "precious");
        // Deleting a note whose name is now held by a folder returns an error and leaves the
        // folder's contents untouched.
        QVERIFY(f.service->deletePermanently(note("taken.md")).has_value());
        QCOMPARE(readBytes(f.inNotes("taken.md/inside.txt")), QByteArray("precious"));
    }

    // --- Readable names -------------------------------------------------------------------

    void fileNameMatches_data()
    {
        // current is a file name without extension, compared to the title "Hello". It matches when
        // equal, or when it is the title, one space and a single number while Hello.md exists.
        // Digits of other scripts and a vulgar fraction count as numbers; case differences, a
        // trailing letter, two numbers or no space do not match.
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("plainExists");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << "Hello" << false << true;
        QTest::newRow("numbered, plain taken") << "Hello 2" << true << true;
        QTest::newRow("numbered, plain free") << "Hello 2" << false << false;
        QTest::newRow("other digits") << "Hello \u0663\u0664" << true << true;
        QTest::newRow("vulgar fraction") << "Hello \u00BD" << true << true;
        QTest::newRow("digit and letter") << "Hello 2a" << true << false;
        QTest::newRow("two numbers") << "Hello 2 3" << true << false;
        QTest::newRow("space only") << "Hello " << true << false;
        QTest::newRow("letter case") << "hello" << true << false;
        QTest::newRow("no space") << "Hello2" << true << false;
    }
    void fileNameMatches()
    {
        QFETCH(QString, current);
        QFETCH(bool, plainExists);
        QFETCH(bool, matches);
        Fixture f;
        if (plainExists)
            f.write("Hello.md", "Hello");
        QCOMPARE(f.service->fileNameMatches(current, "Hello"), matches);
    }

    void renameTakesNumberedNameWhilePlainIsTaken()
    {
        Fixture f;
        f.write("Plans.md", "Plans\nanother note");
        f.write("Untitled.md", "Plans\nmine");
        const Note mine = note("Untitled.md", "Plans\nmine");
        // Plans.md belongs to another note, so the title's plain name is taken and the first
        // numbered name is used; the old file disappears and the other note's file is untouched.
        QCOMPARE(f.service->renameToReadableName(mine), std::optional<QString>("Plans 2.md"));
        QCOMPARE(readBytes(f.inNotes("Plans 2.md")), QByteArray("Plans\nmine"));
        QVERIFY(!QFileInfo::exists(f.inNotes("Untitled.md")));
        QCOMPARE(readBytes(f.inNotes("Plans.md")), QByteArray("Plans\nanother note"));

        const Note renamed = note("Plans 2.md", "Plans\nmine");
        // "Plans 2" already matches while Plans.md exists, so nothing happens; once Plans.md is
        // gone the plain name is free and is taken.
        QCOMPARE(f.service->renameToReadableName(renamed), std::nullopt);
        QVERIFY(QFile::remove(f.inNotes("Plans.md")));
        QCOMPARE(f.service->renameToReadableName(renamed), std::optional<QString>("Plans.md"));
        QCOMPARE(readBytes(f.inNotes("Plans.md")), QByteArray("Plans\nmine"));
    }

    void renameFixesLetterCaseOfOwnFile()
    {
        Fixture f;
        f.write("hello.md", "Hello");
        // A name differing only in letter case from the title is renamed even though the folder
        // holds no other file.
        QCOMPARE(f.service->renameToReadableName(note("hello.md", "Hello")), std::optional<QString>("Hello.md"));
        QCOMPARE(QDir(f.notes()).entryList(QDir::Files), QStringList({"Hello.md"}));
    }

    void renameNeverOverwritesAnotherCaseVariant()
    {
        Fixture f;
        // Two notes whose names differ only in letter case live side by side here.
        f.write("hello.md", "Hello\nmine");
        f.write("Hello.md", "Hello\nanother note");
        QCOMPARE(f.service->renameToReadableName(note("hello.md", "Hello\nmine")), std::optional<QString>("Hello 2.md"));
        QCOMPARE(readBytes(f.inNotes("Hello.md")), QByteArray("Hello\nanother note"));
        QCOMPARE(readBytes(f.inNotes("Hello 2.md")), QByteArray("Hello\nmine"));
        // A note whose file is not written yet must not be given the other's name either.
        QCOMPARE(f.service->readableRenameTarget(note("hello.md", "Hello\nunsaved")), std::optional<QString>("Hello 3.md"));
    }

    void renameWithoutFileKeepsTheName()
    {
        Fixture f;
        // Nothing moves on disk, so the note keeps its name: the next save
        // must not write the text under a new name beside the old file.
        QCOMPARE(f.service->readableRenameTarget(note("Untitled.md", "# Ideas: 2024")),
                 std::optional<QString>("Ideas- 2024.md"));
        QCOMPARE(f.service->renameToReadableName(note("Untitled.md", "# Ideas: 2024")), std::nullopt);
        QVERIFY(QDir(f.notes()).isEmpty());
        QCOMPARE(f.service->renameToReadableName(note("", "Ideas")), std::nullopt);
    }

    void renameNeverTouchesRefusedOrOtherEntries()
    {
        Fixture f;
        // A file the loader refuses, a folder and a dangling link hold the wanted names.
        f.write("Plans.md", "not \xff utf-8");
        QDir().mkpath(f.inNotes("Plans 2.md"));
        QFile::link(f.inNotes("nowhere"), f.inNotes("Plans 3.md"));
        f.write("Untitled.md", "Plans");
        // Every entry holding a wanted name counts as taken, whether a refused file, a folder or a
        // dangling link, so the note lands on number 4 and none of them is touched.
        QCOMPARE(f.service->renameToReadableName(note("Untitled.md", "Plans")), std::optional<QString>("Plans 4.md"));
        QCOMPARE(readBytes(f.inNotes("Plans.md")), QByteArray("not \xff utf-8"));
        QVERIFY(QFileInfo(f.inNotes("Plans 2.md")).isDir());
        QVERIFY(QFileInfo(f.inNotes("Plans 3.md")).isSymLink());
        QCOMPARE(readBytes(f.inNotes("Plans 4.md")), QByteArray("Plans"));
    }

    void failedRenameKeepsTheName()
    {
        Fixture f;
        const QString title = QStringLiteral("Plans");
        f.write("Untitled.md", title.toUtf8());
        // An immutable folder refuses every rename inside it, even to root.
        const QByteArray folder = QFile::encodeName(f.notes());
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        int flags = 0;
        // The current flags are saved for restoring; a file system without flag support answers
        // ENOTTY and the flags stay 0.
        QVERIFY(::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 || errno == ENOTTY);
        const int immutable = flags | FS_IMMUTABLE_FL;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &immutable) != 0) {
            ::close(fd);
            // Setting the immutable flag needs privilege and file system support; without them the
            // test cannot run.
            QSKIP("this file system or this run cannot make a folder immutable");
        }
        // The flags are restored before the temporary folder is cleaned up, since an immutable
        // folder cannot be emptied.
        const auto restore = qScopeGuard([&] {
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            ::close(fd);
        });
        QCOMPARE(f.service->renameToReadableName(note("Untitled.md", title)), std::nullopt);
        QCOMPARE(readBytes(f.inNotes("Untitled.md")), title.toUtf8());
        QVERIFY(!QFileInfo::exists(f.inNotes("Plans.md")));
    }

    void freeFileNameInFolder()
    {
        Fixture f;
        f.write("Untitled.md", "");
        f.write("Untitled 2.md", "");
        // Untitled.md and Untitled 2.md exist, so the first free numbered name is Untitled 3.md; a
        // free name is returned unchanged.
        QCOMPARE(ReadableNames::freeFileName("Untitled.md", f.notes()), QString("Untitled 3.md"));
        QCOMPARE(ReadableNames::freeFileName("New.md", f.notes()), QString("New.md"));
    }

    // --- Index and order ----------------------------------------------------------------

    void writeIndexThenLoadOrder()
    {
        Fixture f;
        // The order given is kept, and a note without a file is still indexed with an empty file
        // name.
        QVERIFY(f.service->writeIndex({note("b.md", "", idB), note("", "", idA)}));
        QCOMPARE(f.service->loadOrder(), QList<QUuid>({idB, idA}));
        const QByteArray written = readBytes(f.service->indexFilePath());
        QCOMPARE(NoteIndexEntry::decode(written), QList<NoteIndexEntry>({{idB, "b.md"}, {idA, ""}}));
        QVERIFY(written.contains(NoteIndexEntry::uuidText(idB).toLatin1()));

        // An empty list writes a JSON empty array, not an empty file.
        QVERIFY(f.service->writeIndex({}));
        QCOMPARE(NoteIndexEntry::decode(readBytes(f.service->indexFilePath())), QList<NoteIndexEntry>());
        const QJsonDocument empty = QJsonDocument::fromJson(readBytes(f.service->indexFilePath()));
        QVERIFY(empty.isArray());
        QVERIFY(empty.array().isEmpty());
    }

    void writeIndexLeavesAnUnchangedIndexAlone()
    {
        Fixture f;
        const QList<Note> notes{note("b.md", "", idB), note("a.md", "", idA)};
        QVERIFY(f.service->writeIndex(notes));
        // The inode number tells whether the file was replaced: a rewrite gives a new inode, a
        // skipped write keeps the old one.
        struct stat first {};
        QCOMPARE(::stat(QFile::encodeName(f.service->indexFilePath()).constData(), &first), 0);

        QVERIFY(f.service->writeIndex(notes)); // the same entries: the file is not replaced
        struct stat same {};
        QCOMPARE(::stat(QFile::encodeName(f.service->indexFilePath()).constData(), &same), 0);
        QCOMPARE(same.st_ino, first.st_ino);

        QVERIFY(f.service->writeIndex({notes.at(1), notes.at(0)})); // another order is written
        QCOMPARE(f.service->loadOrder(), QList<QUuid>({idA, idB}));
    }

    void largeIndexIsComparedAndWrittenWhole_data()
    {
        // How the index on disk differs from the list being written.
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing") << "";
        QTest::newRow("one byte more at the end") << "append";
        QTest::newRow("last byte missing") << "truncate";
        QTest::newRow("last entry renamed") << "rename last";
        QTest::newRow("a byte changed in the middle") << "flip middle";
    }
    void largeIndexIsComparedAndWrittenWhole()
    {
        // Thousands of entries, names with escapes and non-ASCII letters:
        // the file is exactly what the JSON encoder writes, and it is
        // replaced exactly when it differs anywhere.
        QFETCH(QString, change);
        Fixture f;
        QList<Note> notes;
        QList<NoteIndexEntry> entries;
        // 3000 entries, every seventh with a quote, a tab and a non-ASCII letter, so JSON escaping
        // is exercised throughout.
        for (int i = 0; i < 3000; ++i) {
            const QString name = i % 7 == 0 ? QStringLiteral("quote \" tab\t caf\u00E9 %1.md").arg(i)
                                             : QStringLiteral("note %1.md").arg(i);
            notes.append(note(name, "", QUuid::createUuid()));
            entries.append({notes.last().id, name});
        }
        const QByteArray expected = NoteIndexEntry::encodeWithJsonDocument(entries);
        // The encoded index must exceed 4 × 64 KiB = 262144 bytes.
        QVERIFY(expected.size() > 4 * 64 * 1024);
        QVERIFY(f.service->writeIndex(notes));
        QCOMPARE(readBytes(f.service->indexFilePath()), expected);

        QByteArray onDisk = expected;
        if (change == "append")
            onDisk.append(' ');
        else if (change == "truncate")
            onDisk.chop(1);
        else if (change == "flip middle")
            onDisk[onDisk.size() / 2 + 1] = onDisk[onDisk.size() / 2 + 1] == 'A' ? 'B' : 'A';
        QList<Note> written = notes;
        if (change == "rename last") {
            written.last().filename = QStringLiteral("renamed.md");
            entries.last().file = QStringLiteral("renamed.md");
        }
        {
            QFile file(f.service->indexFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(onDisk), onDisk.size());
        }
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(f.service->indexFilePath()).constData(), &before), 0);
        QVERIFY(f.service->writeIndex(written));
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(f.service->indexFilePath()).constData(), &after), 0);
        // The inode stays the same exactly when the disk copy already matched; any difference,
        // even one trailing byte, replaces the whole file.
        QCOMPARE(after.st_ino == before.st_ino, change.isEmpty()); // replaced only when it differed
        QCOMPARE(readBytes(f.service->indexFilePath()), NoteIndexEntry::encodeWithJsonDocument(entries));
    }

    void writeIndexCreatesItsFolder()
    {
        Fixture f;
        // The base folder is removed entirely, so writeIndex must create the folders on the way to
        // the index.
        QVERIFY(QDir(f.base.path()).removeRecursively());
        QVERIFY(f.service->writeIndex({note("a.md", "", idA)}));
        QCOMPARE(f.service->loadOrder(), QList<QUuid>({idA}));
    }

    void writeIndexFailureReturnsFalse()
    {
        Fixture f;
        // A folder at the index path makes the write fail with false, and the folder is left in
        // place.
        QDir().mkpath(f.service->indexFilePath()); // a folder stands in the way
        QVERIFY(!f.service->writeIndex({note("a.md", "", idA)}));
        QVERIFY(QFileInfo(f.service->indexFilePath()).isDir());
    }

    void loadOrderFallsBackToLegacyFile_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<bool>("hasIndex");
        QTest::newRow("no index") << QByteArray() << false;
        QTest::newRow("empty array") << QByteArray("[]") << true;
        QTest::newRow("not JSON") << QByteArray("{{{") << true;
        QTest::newRow("one bad identifier")
            << QByteArray(R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","file":"a.md"},{"id":"x","file":"b.md"}])")
            << true;
    }
    void loadOrderFallsBackToLegacyFile()
    {
        QFETCH(QByteArray, index);
        QFETCH(bool, hasIndex);
        Fixture f;
        if (hasIndex)
            writeBytes(f.service->indexFilePath(), index);
        // With no index, an empty array, text that is not JSON, or one bad identifier among good
        // ones, no order is returned; a single bad entry rejects the whole index.
        QCOMPARE(f.service->loadOrder(), QList<QUuid>());
        writeBytes(f.service->legacyOrderFilePath(),
                   R"(["7c9e6679-7425-40de-944b-e07fc1f90ae7", "junk", "0F8FAD5B-D9CB-469F-A165-70867728950E"])");
        // Only then is the legacy order file read: "junk" is skipped and both upper- and
        // lower-case identifiers are accepted.
        QCOMPARE(f.service->loadOrder(), QList<QUuid>({idB, idA}));
    }

    void invalidIndexGivesNoIdentifiers()
    {
        Fixture f;
        f.write("a.md", "a");
        writeBytes(f.service->indexFilePath(),
                   R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","file":"a.md"},{"id":"nope","file":"b.md"}])");
        // One bad identifier rejects the whole index, so a.md does not receive idA even though its
        // own entry is valid.
        QVERIFY(f.service->scanNotes().notes.constFirst().id != idA);
    }

    void removeLegacyOrderFile()
    {
        Fixture f;
        writeBytes(f.service->legacyOrderFilePath(), "[]");
        f.service->removeLegacyOrderFile();
        QVERIFY(!QFileInfo::exists(f.service->legacyOrderFilePath()));
        // A second removal with no file present raises no failure.
        f.service->removeLegacyOrderFile(); // already gone: ignored
        QVERIFY(!QFileInfo::exists(f.service->legacyOrderFilePath()));
    }
};

QTEST_GUILESS_MAIN(TestFileStorageService)
#include "tst_filestorageservice.moc"
