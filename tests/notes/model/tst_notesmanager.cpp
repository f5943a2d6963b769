#include "support/NotesFixture.h"

#include "support/RecordingDesktop.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedFolderCase.h"

#include "notes/storage/FolderCase.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QScopeGuard>

#include <cerrno>

namespace {
// A storage service on a file system whose rename cannot be told to keep an
// existing target: every move takes the fallback path.
class StorageWithoutNoReplace : public FileStorageService
{
public:
    using FileStorageService::FileStorageService;

protected:
    int renameKeepingTarget(const QByteArray &, const QByteArray &) const override
    {
        errno = EINVAL;
        return -1;
    }
};

// A storage service that keeps, after every file it moves, a copy of the
// notes folder and the index as they stand: what a crash at that moment
// would leave. Moves of the files named in `failing` fail.
class CrashPoints : public FileStorageService
{
public:
    using FileStorageService::FileStorageService;

    bool moveFile(const QString &from, const QString &to) override
    {
        if (failing.contains(from))
            return false;
        const bool moved = FileStorageService::moveFile(from, to);
        if (moved && copyAfterEveryMove)
            keepCopy();
        return moved;
    }

    void keepCopy()
    {
        auto point = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(point->path() + "/Notes"));
        for (const QString &name : QDir(notesDirectory()).entryList(QDir::Files))
            copy(notesDirectory() + '/' + name, point->path() + "/Notes/" + name);
        if (QFile::exists(indexFilePath()))
            copy(indexFilePath(), point->path() + "/index.json");
        points.push_back(std::move(point));
    }

    // A plain copy: QFile::copy flushes every copy to the disk, which on a
    // busy disk makes the thousands of copies a run keeps take minutes.
    static void copy(const QString &from, const QString &to)
    {
        QFile source(from);
        QFile target(to);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY(target.open(QIODevice::NewOnly));
        const QByteArray bytes = source.readAll();
        QCOMPARE(target.write(bytes), bytes.size());
    }

    QStringList failing;
    // Off where a test keeps the one copy it needs itself: a copy of the
    // whole folder after each of hundreds of moves takes long.
    bool copyAfterEveryMove = true;
    std::vector<std::unique_ptr<QTemporaryDir>> points;
};
} // namespace

class TestNotesManager : public QObject
{
    Q_OBJECT
private slots:
    void editsAreToldApartFromOtherChanges();
    void emptyFolderAtFirstStartCreatesOneUntitledNote();
    void newNoteTakesFirstFreeUntitledName_data();
    void newNoteTakesFirstFreeUntitledName();
    void savedOrderPlacesUnorderedNotesFirstNewestFirst();
    void savedOrderMovesEveryNoteIntoPlace();
    void adoptionGivesReadableNamesOnce();
    void adoptionRunsAgainWhenItsLastIndexWriteFails();
    void adoptionLosesNoIdentifierWhenInterrupted_data();
    void adoptionLosesNoIdentifierWhenInterrupted();
    void adoptionNamesDoNotDependOnHowTheFolderIsAsked_data();
    void adoptionNamesDoNotDependOnHowTheFolderIsAsked();
    void adoptionRenamesOnlyOnceTheEventLoopRuns();
    void adoptionKeepsEditsMadeMidway();
    void adoptionSkipsNotesTrashedAndCreatedMidway();
    void adoptionCarriesOnAfterACrashBetweenSteps();
    void adoptionRunsInOneModelAtATime();
    void adoptionFinishesBeforeTheFolderChanges();
    void editIsWrittenAfterTheSavePauseOnly();
    void debouncedSaveWritesEveryDirtyNote();
    void saveFailureIsShownOncePerNoteUntilASaveSucceeds();
    void renameFollowsTheFirstLineAfterTwoSeconds();
    void renameWhileTheFolderIsAwayKeepsTheName();
    void moveNote_data();
    void moveNote();
    void moveNoteToEndOfLastNoteWritesNothing();
    void trashingTheCurrentNotePicksTheEarliestOpened();
    void trashingTheOnlyNoteCreatesANewOne();
    void trashWithoutTrashAsksBeforeDeleting_data();
    void trashWithoutTrashAsksBeforeDeleting();
    void failedTrashChangesNothing();
    void destroyingTheModelWritesPendingEdits();
};

void TestNotesManager::emptyFolderAtFirstStartCreatesOneUntitledNote()
{
    NotesFixture f(false);
    QFile legacy(f.storage->legacyOrderFilePath());
    QVERIFY(legacy.open(QIODevice::WriteOnly));
    legacy.write("[]");
    legacy.close();

    NotesManager m(*f.storage);
    QCOMPARE(m.notes().size(), 1);
    const Note note = m.notes().first();
    QCOMPARE(note.filename, QStringLiteral("Untitled.md"));
    QVERIFY(note.content.isEmpty());
    QVERIFY(m.currentNote());
    QCOMPARE(m.currentNote()->id, note.id);
    QCOMPARE(m.openNoteIDs(), QList<QUuid>{note.id});
    QVERIFY(f.exists(QStringLiteral("Untitled.md")));
    QCOMPARE(f.read(QStringLiteral("Untitled.md")), QByteArray());
    QCOMPARE(f.indexFiles(), QStringList{QStringLiteral("Untitled.md")});
    QVERIFY(Settings::shared().boolean(SettingsKeys::didAdoptReadableNames, false));
    QVERIFY(!QFile::exists(f.storage->legacyOrderFilePath()));
    QVERIFY(m.dirtyIDs().isEmpty());
}

void TestNotesManager::newNoteTakesFirstFreeUntitledName_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1 and 2 taken") << QStringList{"Untitled.md", "Untitled 2.md"} << "Untitled 3.md";
    QTest::newRow("gap at 2") << QStringList{"Untitled.md", "Untitled 3.md"} << "Untitled 2.md";
    // Only the folder counts: a folder entry of that name takes it too.
    QTest::newRow("other notes only") << QStringList{"Plans.md"} << "Untitled.md";
}

// Listeners learn when a change is one note's alone, where it stands, and
// only then: anything else, announced on its own or from inside a listener,
// is a change of the list.
void TestNotesManager::editsAreToldApartFromOtherChanges()
{
    NotesFixture f;
    f.write("a.md", "Alpha");
    f.write("b.md", "Beta");
    NotesManager m(*f.storage);
    QStringList told; // "list", or the identifier of the note changed in place
    connect(&m, &NotesManager::notesChanged, this, [&] { told << QStringLiteral("list"); });
    connect(&m, &NotesManager::noteChanged, this, [&](const QUuid &id) { told << id.toString(); });
    m.select(m.notes().at(1));
    const QUuid edited = m.notes().at(1).id;
    told.clear();
    m.updateContent("Beta, edited");
    QCOMPARE(told, QStringList{edited.toString()});

    told.clear();
    m.createNote();
    m.moveNoteToEnd(m.notes().at(0).id);
    QCOMPARE(told, QStringList({"list", "list"}));

    // A listener that changes the list while an edit is told.
    m.select(m.notes().at(0));
    const QUuid current = m.currentNote()->id;
    told.clear();
    bool once = true;
    auto moving = connect(&m, &NotesManager::noteChanged, this, [&] {
        if (std::exchange(once, false))
            m.moveNoteToEnd(current);
    });
    m.updateContent("edited while the list moves");
    disconnect(moving);
    QCOMPARE(told, QStringList({current.toString(), "list"}));
}

void TestNotesManager::newNoteTakesFirstFreeUntitledName()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    NotesFixture f;
    for (const QString &name : present)
        f.write(name, "text of " + name.toUtf8());
    NotesManager m(*f.storage);
    QSignalSpy current(&m, &NotesManager::currentNoteChanged);
    m.createNote();
    QCOMPARE(m.notes().first().filename, expected);
    QCOMPARE(m.currentNote()->filename, expected);
    QCOMPARE(current.count(), 1);
    QVERIFY(f.exists(expected));
    QCOMPARE(f.indexFiles().first(), expected);
    QCOMPARE(m.openNoteIDs().last(), m.notes().first().id);
    // Existing files are untouched.
    for (const QString &name : present)
        QCOMPARE(f.read(name), "text of " + name.toUtf8());
}

void TestNotesManager::savedOrderPlacesUnorderedNotesFirstNewestFirst()
{
    NotesFixture f;
    f.write("old.md", "old", 300);
    f.write("mid.md", "mid", 200);
    f.write("new.md", "new", 100);
    {
        // No saved order at all: newest first.
        NotesManager m(*f.storage);
        QCOMPARE(fileNames(m.notes()), (QStringList{"new.md", "mid.md", "old.md"}));
        QCOMPARE(m.currentNote()->filename, QStringLiteral("new.md"));
        // The order is kept in the index: put "old" on top and "new" last.
        m.moveNote(noteNamed(m, "old.md")->id, noteNamed(m, "new.md")->id);
        m.moveNoteToEnd(noteNamed(m, "new.md")->id);
        QCOMPARE(fileNames(m.notes()), (QStringList{"old.md", "mid.md", "new.md"}));
    }
    // Two new files, unknown to the saved order, come first, newest first.
    f.write("fresh.md", "fresh", 10);
    f.write("older.md", "older", 1000);
    NotesManager m(*f.storage);
    QCOMPARE(fileNames(m.notes()), (QStringList{"fresh.md", "older.md", "old.md", "mid.md", "new.md"}));
    QCOMPARE(f.indexFiles(), fileNames(m.notes()));
}

void TestNotesManager::savedOrderMovesEveryNoteIntoPlace()
{
    // Many notes, a saved order naming a shuffled part of them (and a note
    // that is gone), and two files indexed under one identifier: the list is
    // the ordered notes after the others, newest first, each note once, and
    // of the two files only the one listed first, as a plain rebuild of the
    // list gives it.
    NotesFixture f;
    const int count = 40;
    QList<QUuid> ids;
    for (int i = 0; i < count; ++i) {
        f.write(QStringLiteral("n%1.md").arg(i), QByteArray::number(i), 1000 + 7 * ((i * 13) % count));
        ids.append(QUuid::createUuid());
    }
    const QList<int> ordered = {17, 3, 29, 0, 11, 38, 5, 22, 9, 31, 14, 1, 26, 35, 7, 19, 2, 33, 24, 12, 39, 6};
    QJsonArray index;
    auto entry = [](const QString &file, const QUuid &id) {
        return QJsonObject{{"file", file}, {"id", id.toString(QUuid::WithoutBraces)}};
    };
    for (const int i : ordered)
        index.append(entry(QStringLiteral("n%1.md").arg(i), ids.at(i)));
    index.append(entry(QStringLiteral("gone.md"), QUuid::createUuid()));
    index.append(entry(QStringLiteral("n20.md"), ids.at(3))); // the second file under one identifier
    QFile file(f.indexPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(index).toJson());
    file.close();
    QList<QUuid> savedOrder;
    for (const QJsonValue &v : std::as_const(index))
        savedOrder.append(QUuid::fromString(v.toObject().value("id").toString()));

    const QList<Note> listed = f.storage->scanNotes().notes;
    QCOMPARE(listed.size(), count);
    // The list as the rule builds it.
    QList<Note> placed;
    QSet<QUuid> taken;
    for (const QUuid &id : savedOrder) {
        if (taken.contains(id))
            continue;
        for (const Note &note : listed) {
            if (note.id == id) {
                placed.append(note);
                taken.insert(id);
                break;
            }
        }
    }
    QList<Note> rest;
    for (const Note &note : listed)
        if (!taken.contains(note.id))
            rest.append(note);
    std::stable_sort(rest.begin(), rest.end(), [](const Note &a, const Note &b) { return a.modifiedAt > b.modifiedAt; });

    QCOMPARE(placed.size(), ordered.size());
    QCOMPARE(rest.size(), count - ordered.size() - 1);
    NotesManager m(*f.storage);
    QCOMPARE(fileNames(m.notes()), fileNames(rest + placed));
}

void TestNotesManager::adoptionGivesReadableNamesOnce()
{
    NotesFixture f(false);
    f.write("x.md", "Shopping list\n- milk");
    f.write("Diary.md", "Diary\ntoday");
    {
        NotesManager m(*f.storage);
        QVERIFY(finishAdoption(m));
        QVERIFY(noteNamed(m, "Shopping list.md"));
        QVERIFY(noteNamed(m, "Diary.md"));
        QCOMPARE(f.files(), (QStringList{"Diary.md", "Shopping list.md"}));
        QVERIFY(Settings::shared().boolean(SettingsKeys::didAdoptReadableNames, false));
    }
    // Once done, a badly named file keeps its name.
    f.write("y.md", "Other");
    NotesManager m(*f.storage);
    QVERIFY(!m.isAdoptingNames());
    QVERIFY(noteNamed(m, "y.md"));
}

void TestNotesManager::adoptionRunsAgainWhenItsLastIndexWriteFails()
{
    NotesFixture f(false);
    f.write("x.md", "Shopping");
    QFile legacy(f.storage->legacyOrderFilePath());
    QVERIFY(legacy.open(QIODevice::WriteOnly));
    legacy.write("[]");
    legacy.close();
    QVERIFY(QDir().mkpath(f.indexPath())); // a folder where the index belongs: every index write fails
    {
        NotesManager m(*f.storage);
        QVERIFY(finishAdoption(m));
        QVERIFY(noteNamed(m, "Shopping.md"));
    }
    QVERIFY(!Settings::shared().contains(SettingsKeys::didAdoptReadableNames));
    QVERIFY(QFile::exists(f.storage->legacyOrderFilePath()));

    QVERIFY(QDir(f.indexPath()).removeRecursively());
    f.write("y.md", "Other");
    NotesManager m(*f.storage);
    QVERIFY(finishAdoption(m));
    QVERIFY(noteNamed(m, "Other.md")); // adopted at the next first load
    QVERIFY(Settings::shared().boolean(SettingsKeys::didAdoptReadableNames, false));
    QVERIFY(!QFile::exists(f.storage->legacyOrderFilePath()));
}

void TestNotesManager::adoptionLosesNoIdentifierWhenInterrupted_data()
{
    // Files as name -> text, listed newest first; the names they end with.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("every file renamed")
        << QStringList{"n1.md", "n2.md", "n3.md"} << QStringList{"Shopping list", "Diary", "Ideas"} << QStringList{}
        << QStringList{"Shopping list.md", "Diary.md", "Ideas.md"};
    QTest::newRow("a rename fails halfway")
        << QStringList{"n1.md", "n2.md", "n3.md"} << QStringList{"Shopping list", "Diary", "Ideas"}
        << QStringList{"n2.md"} << QStringList{"Shopping list.md", "n2.md", "Ideas.md"};
    QTest::newRow("a name freed by an earlier rename")
        << QStringList{"Plans.md", "x.md", "y.md"} << QStringList{"Other", "Plans", "Plans"} << QStringList{}
        << QStringList{"Other.md", "Plans.md", "Plans 2.md"};
    QTest::newRow("names taken in turn")
        << QStringList{"a.md", "b.md", "Same.md", "c.md"} << QStringList{"Same", "Same", "Else", "Same"}
        << QStringList{} << QStringList{"Same 2.md", "Same 3.md", "Else.md", "Same.md"};
}

void TestNotesManager::adoptionLosesNoIdentifierWhenInterrupted()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, failing);
    QFETCH(QStringList, expected);
    // In one step, and one rename per step.
    for (const int step : {NotesManager::defaultRenamesPerAdoptionStep, 1}) {
        NotesFixture f(false);
        CrashPoints storage(f.base.path());
        storage.failing = failing;
        QList<Note> indexed;
        QHash<QString, QUuid> idOfText;
        for (int i = 0; i < files.size(); ++i) {
            f.write(files.at(i), texts.at(i).toUtf8() + "\n" + QByteArray::number(i), 100 * (i + 1));
            const QUuid id = QUuid::createUuid();
            idOfText.insert(texts.at(i) + "\n" + QString::number(i), id);
            indexed.append(Note{id, {}, {}, {}, files.at(i)});
        }
        QVERIFY(storage.writeIndex(indexed));

        NotesManager m(storage, nullptr, step);
        QVERIFY(finishAdoption(m));
        QStringList names;
        for (const Note &note : m.notes()) {
            names.append(note.filename);
            QCOMPARE(note.id, idOfText.value(note.content.toString()));
        }
        QCOMPARE(names, expected);
        QCOMPARE(f.indexFiles(), expected);
        QVERIFY(!storage.points.empty());
        // Wherever the adoption had stopped, the next start gives every note
        // the identifier it had.
        for (const auto &point : storage.points) {
            FileStorageService restarted(point->path());
            const QList<Note> notes = restarted.scanNotes().notes;
            QCOMPARE(notes.size(), files.size());
            for (const Note &note : notes)
                QCOMPARE(note.id, idOfText.value(note.content.toString()));
        }
    }
}

void TestNotesManager::adoptionNamesDoNotDependOnHowTheFolderIsAsked_data()
{
    // Notes as name -> text in list order; entries that are no notes ("dir:"
    // a folder, "link:" a dangling link); the names the notes end with.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("names held by a folder and a dangling link")
        << QStringList{"a.md", "b.md", "c.md"} << QStringList{"Plans", "Ideas", "Plans"}
        << QStringList{"dir:Plans.md", "link:Ideas.md"} << QStringList{"Plans 2.md", "Ideas 2.md", "Plans 3.md"};
    QTest::newRow("numbered names stay while the plain one is taken")
        << QStringList{"Plans 2.md", "Plans 7.md", "x.md"} << QStringList{"Plans", "Plans", "Plans"}
        << QStringList{"dir:Plans.md"} << QStringList{"Plans 2.md", "Plans 7.md", "Plans 3.md"};
    QTest::newRow("a name one note frees and another takes")
        << QStringList{"Plans.md", "x.md", "y.md"} << QStringList{"Other", "Plans", "Plans"} << QStringList{}
        << QStringList{"Other.md", "Plans.md", "Plans 2.md"};
    QTest::newRow("another note's name in other letter case")
        << QStringList{"x.md", "plans.md"} << QStringList{"Plans", "Other"} << QStringList{}
        << QStringList{"Plans.md", "Other.md"};
    QTest::newRow("the same title many times")
        << QStringList{"a.md", "b.md", "c.md", "d.md", "e.md"} << QStringList{"Same", "Same", "Same", "Same", "Same"}
        << QStringList{"dir:Same 3.md"} << QStringList{"Same.md", "Same 2.md", "Same 4.md", "Same 5.md", "Same 6.md"};
    // 36 characters of 7 bytes fill a name with ".md"; its numbered form
    // keeps 35 of them.
    const QString wide = QStringLiteral("e\u0301\u0301\u0301");
    QTest::newRow("a numbered name shortened to fit")
        << QStringList{"long.md"} << QStringList{wide.repeated(60)} << QStringList{"dir:" + wide.repeated(36) + ".md"}
        << QStringList{wide.repeated(35) + " 2.md"};
}

void TestNotesManager::adoptionNamesDoNotDependOnHowTheFolderIsAsked()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, others);
    QFETCH(QStringList, expected);
    // The folder as it is; as a file system whose rename cannot refuse to
    // replace; and as a folder that ignores letter case.
    // In one step, and one rename per step.
    for (const int step : {NotesManager::defaultRenamesPerAdoptionStep, 1})
    for (const char *way : {"as it is", "without no-replace renames", "ignoring case"}) {
        const QByteArray mode(way);
        NotesFixture f(false);
        const QString folder = f.folder();
        if (mode == "without no-replace renames")
            f.storage = std::make_unique<StorageWithoutNoReplace>(f.base.path());
        std::optional<ScriptedFolderCase> ignoringCase;
        if (mode == "ignoring case")
            ignoringCase.emplace([folder](const QString &asked) -> std::optional<bool> {
                return asked == folder ? std::optional<bool>(true) : std::nullopt;
            });
        for (const QString &other : others) {
            const QString name = other.section(':', 1);
            if (other.startsWith("dir:"))
                QVERIFY(QDir().mkpath(f.path(name)));
            else
                QVERIFY(QFile::link(f.path("nowhere"), f.path(name)));
        }
        QList<Note> indexed;
        for (int i = 0; i < files.size(); ++i) {
            f.write(files.at(i), texts.at(i).toUtf8() + "\n" + QByteArray::number(i));
            indexed.append(Note{QUuid::createUuid(), {}, {}, {}, files.at(i)});
        }
        QVERIFY(f.storage->writeIndex(indexed));

        NotesManager m(*f.storage, nullptr, step);
        QVERIFY(finishAdoption(m));
        QCOMPARE(fileNames(m.notes()), expected);
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(m.notes().at(i).id, indexed.at(i).id);
            QCOMPARE(f.read(expected.at(i)), texts.at(i).toUtf8() + "\n" + QByteArray::number(i));
        }
        QCOMPARE(f.indexFiles(), expected);
    }
}


namespace {
// A folder of `count` notes whose names are not their first lines, listed
// newest first as n-0.md, n-1.md, ...; indexed under those names with
// fresh identifiers, returned in list order.
QList<Note> writeUnadoptedNotes(const NotesFixture &f, int count)
{
    QList<Note> indexed;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("n-%1.md").arg(i);
        f.write(name, "Title " + QByteArray::number(i) + "\nbody", 10 * (i + 1));
        indexed.append(Note{QUuid::createUuid(), {}, {}, {}, name});
    }
    [&] { QVERIFY(f.storage->writeIndex(indexed)); }();
    return indexed;
}

QString readableName(int i)
{
    return QStringLiteral("Title %1.md").arg(i);
}

// Runs `action` once, right after the model's first step of renaming.
template<typename Action>
void afterFirstStep(NotesManager &m, Action action)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&m, &NotesManager::notesChanged, &m, [connection, action] {
        QObject::disconnect(*connection);
        action();
    });
}
} // namespace

void TestNotesManager::adoptionRenamesOnlyOnceTheEventLoopRuns()
{
    NotesFixture f(false);
    const int steps = 50; // renames per step of the renaming
    const int count = 600;
    const QList<Note> indexed = writeUnadoptedNotes(f, count);
    QFile legacy(f.storage->legacyOrderFilePath());
    QVERIFY(legacy.open(QIODevice::WriteOnly));
    legacy.write("[]");
    legacy.close();
    const QStringList before = f.files();

    NotesManager m(*f.storage, nullptr, steps);
    QSignalSpy changed(&m, &NotesManager::notesChanged);
    // Ready with the notes as read: nothing has moved yet.
    QVERIFY(m.isAdoptingNames());
    QCOMPARE(f.files(), before);
    QCOMPARE(fileNames(m.notes()), fileNames(indexed));
    QCOMPARE(m.notes().first().title(), QStringLiteral("Title 0"));
    QCOMPARE(m.currentNote()->filename, QStringLiteral("n-0.md"));
    QVERIFY(!Settings::shared().contains(SettingsKeys::didAdoptReadableNames));

    QVERIFY(finishAdoption(m));
    QCOMPARE(changed.size(), count / 50); // the list changes once per step
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        expected.append(readableName(i));
        QCOMPARE(m.notes().at(i).id, indexed.at(i).id);
        QCOMPARE(f.read(readableName(i)), "Title " + QByteArray::number(i) + "\nbody");
    }
    QCOMPARE(fileNames(m.notes()), expected);
    QCOMPARE(f.indexFiles(), expected);
    QCOMPARE(m.currentNote()->filename, readableName(0));
    QVERIFY(Settings::shared().boolean(SettingsKeys::didAdoptReadableNames, false));
    QVERIFY(!QFile::exists(f.storage->legacyOrderFilePath()));
}

void TestNotesManager::adoptionKeepsEditsMadeMidway()
{
    NotesFixture f(false);
    const int steps = 50; // renames per step of the renaming
    const QList<Note> indexed = writeUnadoptedNotes(f, 300);
    NotesManager m(*f.storage, nullptr, steps);
    // After the first step, a note that a later step renames is edited
    // (its first line stays) and left waiting for its save.
    afterFirstStep(m, [&] {
        QCOMPARE(m.notes().at(0).filename, readableName(0));
        QCOMPARE(m.notes().at(250).filename, QStringLiteral("n-250.md"));
        m.select(m.notes().at(250));
        m.updateContent("Title 250\nedited midway");
    });
    QVERIFY(finishAdoption(m));
    QCOMPARE(m.currentNote()->id, indexed.at(250).id);
    QCOMPARE(m.currentNote()->filename, readableName(250));
    QVERIFY(m.dirtyIDs().contains(indexed.at(250).id)); // the save was still waiting
    QTRY_VERIFY_WITH_TIMEOUT(m.dirtyIDs().isEmpty(), 5000);
    QCOMPARE(f.read(readableName(250)), QByteArray("Title 250\nedited midway"));
    QVERIFY(!f.exists("n-250.md"));
    QCOMPARE(f.files().size(), 300);
    QCOMPARE(m.currentNote()->filename, readableName(250));
    QCOMPARE(noteNamed(m, readableName(250))->id, indexed.at(250).id);
}

void TestNotesManager::adoptionSkipsNotesTrashedAndCreatedMidway()
{
    RecordingDesktop desktop;
    NotesFixture f(false);
    const int steps = 50; // renames per step of the renaming
    const QList<Note> indexed = writeUnadoptedNotes(f, 300);
    NotesManager m(*f.storage, nullptr, steps);
    QUuid created;
    afterFirstStep(m, [&] {
        m.trashNote(m.notes().at(200));
        m.createNote();
        created = m.currentNote()->id;
        m.updateContent("Written midway");
    });
    QVERIFY(finishAdoption(m));
    QCOMPARE(desktop.trashed, QStringList{f.path("n-200.md")});
    QCOMPARE(m.notes().size(), 300);
    QCOMPARE(m.notes().first().id, created);
    QCOMPARE(m.notes().first().filename, QStringLiteral("Untitled.md")); // not the renaming's to give
    QStringList expected{QStringLiteral("Untitled.md")};
    for (int i = 0; i < 300; ++i)
        if (i != 200)
            expected.append(readableName(i));
    QCOMPARE(fileNames(m.notes()), expected);
    QCOMPARE(f.indexFiles(), expected);
    QTRY_VERIFY_WITH_TIMEOUT(m.dirtyIDs().isEmpty(), 5000);
    QCOMPARE(f.read("Untitled.md"), QByteArray("Written midway"));
    QVERIFY(Settings::shared().boolean(SettingsKeys::didAdoptReadableNames, false));
}

void TestNotesManager::adoptionCarriesOnAfterACrashBetweenSteps()
{
    NotesFixture f(false);
    const int steps = 50; // renames per step of the renaming
    CrashPoints storage(f.base.path());
    storage.copyAfterEveryMove = false;
    const QList<Note> indexed = writeUnadoptedNotes(f, 120);
    QString crashed;
    {
        NotesManager m(storage, nullptr, steps);
        // What a crash right after the first step leaves behind.
        size_t point = 0;
        afterFirstStep(m, [&] {
            storage.keepCopy();
            point = storage.points.size() - 1;
        });
        QVERIFY(finishAdoption(m));
        crashed = storage.points.at(point)->path();
    }
    Settings::shared().remove(SettingsKeys::didAdoptReadableNames);
    FileStorageService restarted(crashed);
    NotesManager m(restarted, nullptr, steps);
    QVERIFY(m.isAdoptingNames());
    QCOMPARE(m.notes().size(), 120);
    for (int i = 0; i < 120; ++i) {
        QCOMPARE(m.notes().at(i).id, indexed.at(i).id);
        QCOMPARE(m.notes().at(i).filename, i < 50 ? readableName(i) : QStringLiteral("n-%1.md").arg(i));
    }
    QVERIFY(finishAdoption(m));
    for (int i = 0; i < 120; ++i) {
        QCOMPARE(m.notes().at(i).id, indexed.at(i).id);
        QCOMPARE(m.notes().at(i).filename, readableName(i));
    }
    QCOMPARE(QDir(restarted.notesDirectory()).entryList(QDir::Files).size(), 120);
    QVERIFY(Settings::shared().boolean(SettingsKeys::didAdoptReadableNames, false));
}

void TestNotesManager::adoptionRunsInOneModelAtATime()
{
    NotesFixture f(false);
    const int steps = 50; // renames per step of the renaming
    const QList<Note> indexed = writeUnadoptedNotes(f, 200);
    // Counts the files moved through each model's storage service.
    class CountingStorage : public FileStorageService
    {
    public:
        CountingStorage(const QString &base, int &moves) : FileStorageService(base), m_moves(moves) {}
        bool moveFile(const QString &from, const QString &to) override
        {
            ++m_moves;
            return FileStorageService::moveFile(from, to);
        }
        int &m_moves;
    };
    int firstMoves = 0;
    int secondMoves = 0;
    CountingStorage first(f.base.path(), firstMoves);
    CountingStorage second(f.base.path(), secondMoves);
    auto a = std::make_unique<NotesManager>(first, nullptr, steps);
    auto b = std::make_unique<NotesManager>(second, nullptr, steps); // a second window opened at once
    QVERIFY(a->isAdoptingNames());
    QVERIFY(!b->isAdoptingNames());
    QVERIFY(finishAdoption(*a));
    QCOMPARE(firstMoves, 200);
    QCOMPARE(secondMoves, 0);
    QStringList expected;
    for (int i = 0; i < 200; ++i) {
        expected.append(readableName(i));
        QCOMPARE(a->notes().at(i).id, indexed.at(i).id);
    }
    QCOMPARE(fileNames(a->notes()), expected);
    // Once the first model is done or gone, a new one has nothing to do.
    a.reset();
    NotesManager c(second, nullptr, steps);
    QVERIFY(!c.isAdoptingNames());
}

void TestNotesManager::adoptionFinishesBeforeTheFolderChanges()
{
    NotesFixture f(false);
    const int steps = 50; // renames per step of the renaming
    const QList<Note> indexed = writeUnadoptedNotes(f, 300);
    NotesManager m(*f.storage, nullptr, steps);
    bool doneAtOnce = false;
    afterFirstStep(m, [&] {
        f.storage->prepareNotesFolderChange();
        doneAtOnce = !m.isAdoptingNames();
    });
    QVERIFY(finishAdoption(m));
    QVERIFY(doneAtOnce);
    QStringList expected;
    for (int i = 0; i < 300; ++i)
        expected.append(readableName(i));
    QCOMPARE(fileNames(m.notes()), expected);
    QCOMPARE(f.indexFiles(), expected);
    QVERIFY(Settings::shared().boolean(SettingsKeys::didAdoptReadableNames, false));
}

void TestNotesManager::editIsWrittenAfterTheSavePauseOnly()
{
    NotesFixture f;
    f.write("a.md", "a");
    NotesManager m(*f.storage);
    m.updateContent("a1");
    // Time passes without events, so the first wait cannot end before the
    // second edit, however busy the machine is.
    QTest::qSleep(200);
    QElapsedTimer sinceLast;
    sinceLast.start();
    m.updateContent("a12"); // restarts the wait
    // Watch the file until the edit arrives: nothing is written before the
    // pause after the last edit is over (at least 700 ms after the first).
    QByteArray onDisk = f.read("a.md");
    while (onDisk == "a" && sinceLast.elapsed() < 10000) {
        QVERIFY(m.dirtyIDs().contains(m.currentNote()->id));
        QTest::qWait(1);
        onDisk = f.read("a.md");
    }
    const qint64 writtenAfter = sinceLast.elapsed();
    QCOMPARE(onDisk, QByteArray("a12"));
    QVERIFY2(writtenAfter >= NotesManager::saveDelayMs,
             qPrintable(QStringLiteral("written %1 ms after the last edit").arg(writtenAfter)));
    QVERIFY(m.dirtyIDs().isEmpty());
    QCOMPARE(m.notes().first().content.toString(), QStringLiteral("a12"));
}

void TestNotesManager::debouncedSaveWritesEveryDirtyNote()
{
    // Editing A, then B within the pause, must not leave A's text unwritten.
    NotesFixture f;
    f.write("a.md", "a", 20);
    f.write("b.md", "b", 10);
    NotesManager m(*f.storage);
    m.select(*noteNamed(m, "a.md"));
    m.updateContent("a changed");
    QTest::qSleep(100); // within the pause: no event may end it meanwhile
    m.select(*noteNamed(m, "b.md"));
    m.updateContent("b changed");
    QCOMPARE(m.dirtyIDs().size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(f.read("b.md"), QByteArray("b changed"), 5000);
    QCOMPARE(f.read("a.md"), QByteArray("a changed"));
    QVERIFY(m.dirtyIDs().isEmpty());
}

void TestNotesManager::saveFailureIsShownOncePerNoteUntilASaveSucceeds()
{
    ScriptedDialogs dialogs;
    NotesFixture f;
    f.write("Ideas.md", "Ideas");
    NotesManager m(*f.storage);
    QSignalSpy told(&m, &NotesManager::saveFailuresChanged);
    const QString away = f.folder() + ".away";

    // The folder is gone: three failing saves report once.
    QVERIFY(QDir().rename(f.folder(), away));
    for (int i = 1; i <= 3; ++i) {
        m.updateContent("Ideas " + QString::number(i));
        QTest::qWait(NotesManager::saveDelayMs + 150);
        // The first failure is reported (a busy machine may take longer to try).
        QTRY_COMPARE_WITH_TIMEOUT(m.saveFailures().size(), 1, 5000);
    }
    QVERIFY(m.dirtyIDs().contains(m.currentNote()->id)); // kept for the next try
    QCOMPARE(told.size(), 1);
    QVERIFY(dialogs.alerts().isEmpty()); // told in the window, never by a modal
    const NotesManager::SaveFailure failure = m.saveFailures().first();
    QCOMPARE(failure.noteID, m.currentNote()->id);
    QCOMPARE(failure.message, QStringLiteral("Could not save \u201CIdeas 1\u201D"));
    QVERIFY(failure.informativeText.endsWith(
        "\n\nYour text is still in the editor. Vellomar tries again as you type."));
    // The error's description comes first.
    QVERIFY2(failure.informativeText.startsWith("The file \u201CIdeas.md\u201D couldn\u2019t be saved in the folder \u201CNotes\u201D. "),
             qPrintable(failure.informativeText));
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("Ideas 3")); // the text is kept
    QCOMPARE(m.notes().size(), 1);

    // Back again: the next save succeeds and the report goes; the next
    // failure is reported again.
    QVERIFY(QDir().rename(away, f.folder()));
    m.updateContent("Ideas 4");
    QTRY_COMPARE_WITH_TIMEOUT(f.read("Ideas.md"), QByteArray("Ideas 4"), 5000);
    QVERIFY(m.saveFailures().isEmpty());
    QCOMPARE(told.size(), 2);
    QVERIFY(QDir().rename(f.folder(), away));
    m.updateContent("Ideas 5");
    QTRY_COMPARE_WITH_TIMEOUT(m.saveFailures().size(), 1, 5000);
    QCOMPARE(m.saveFailures().first().message, QStringLiteral("Could not save \u201CIdeas 5\u201D"));
    QVERIFY(dialogs.alerts().isEmpty());
    QVERIFY(QDir().rename(away, f.folder()));

    // A note that leaves the list takes its report with it.
    RecordingDesktop desktop;
    m.trashNote(*m.currentNote());
    QVERIFY(m.saveFailures().isEmpty());
}

void TestNotesManager::renameFollowsTheFirstLineAfterTwoSeconds()
{
    NotesFixture f;
    f.write("Untitled.md", "");
    f.write("Plans.md", "Plans\nother note", 100);
    NotesManager m(*f.storage);
    m.select(*noteNamed(m, "Untitled.md"));
    QElapsedTimer sinceEdit;
    sinceEdit.start();
    m.updateContent("Plans\nmine");
    // The file keeps its name until the rename pause is over.
    while (m.currentNote()->filename == QStringLiteral("Untitled.md") && sinceEdit.elapsed() < 10000) {
        QVERIFY(f.exists("Untitled.md"));
        QTest::qWait(5);
    }
    const qint64 renamedAfter = sinceEdit.elapsed();
    QCOMPARE(m.currentNote()->filename, QStringLiteral("Plans 2.md"));
    QVERIFY2(renamedAfter >= NotesManager::renameDelayMs,
             qPrintable(QStringLiteral("renamed %1 ms after the edit").arg(renamedAfter)));
    QCOMPARE(f.read("Plans 2.md"), QByteArray("Plans\nmine"));
    QCOMPARE(f.read("Plans.md"), QByteArray("Plans\nother note"));
    QVERIFY(!f.exists("Untitled.md"));
    QCOMPARE(noteNamed(m, "Plans 2.md")->id, m.currentNote()->id);
    QVERIFY(f.indexFiles().contains("Plans 2.md"));
}

void TestNotesManager::renameWhileTheFolderIsAwayKeepsTheName()
{
    NotesFixture f;
    f.write("Untitled.md", "");
    NotesManager m(*f.storage);
    m.updateContent("Plans\nfirst");
    QTRY_COMPARE_WITH_TIMEOUT(f.read("Untitled.md"), QByteArray("Plans\nfirst"), 5000);

    // The folder is moved away while the rename is waiting: nothing moves on
    // disk, so the note keeps the name its file has.
    const QString away = f.folder() + ".away";
    QVERIFY(QDir().rename(f.folder(), away));
    m.updateContent("Plans\nsecond");
    QTRY_VERIFY_WITH_TIMEOUT(!modelWait(m, "rename")->isActive() && m.dirtyIDs().contains(m.currentNote()->id),
                             NotesManager::renameDelayMs + 5000);
    QCOMPARE(m.currentNote()->filename, QStringLiteral("Untitled.md"));
    QCOMPARE(m.notes().first().filename, QStringLiteral("Untitled.md"));

    // Back again: the text goes to the note's own file, which then takes its
    // readable name; no second file with the older text is left behind.
    QVERIFY(QDir().rename(away, f.folder()));
    m.updateContent("Plans\nthird");
    QTRY_COMPARE_WITH_TIMEOUT(m.currentNote()->filename, QStringLiteral("Plans.md"), NotesManager::renameDelayMs + 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m.dirtyIDs().isEmpty(), 5000);
    QCOMPARE(f.files(), QStringList{"Plans.md"});
    QCOMPARE(f.read("Plans.md"), QByteArray("Plans\nthird"));
}

void TestNotesManager::moveNote_data()
{
    // Notes listed c, b, a (newest first). Moves name notes by file stem.
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("indexWritten");
    QTest::newRow("down before last") << "c" << "a" << QStringList{"b", "c", "a"} << true;
    QTest::newRow("up to top") << "a" << "c" << QStringList{"a", "c", "b"} << true;
    QTest::newRow("before the note below: same order") << "c" << "b" << QStringList{"c", "b", "a"} << true;
    QTest::newRow("onto itself") << "b" << "b" << QStringList{"c", "b", "a"} << false;
    QTest::newRow("unknown moved") << "x" << "a" << QStringList{"c", "b", "a"} << false;
    QTest::newRow("unknown target") << "a" << "x" << QStringList{"c", "b", "a"} << false;
}

void TestNotesManager::moveNote()
{
    QFETCH(QString, moved);
    QFETCH(QString, target);
    QFETCH(QStringList, order);
    QFETCH(bool, indexWritten);
    NotesFixture f;
    f.write("a.md", "a", 300);
    f.write("b.md", "b", 200);
    f.write("c.md", "c", 100);
    NotesManager m(*f.storage);
    auto idOf = [&](const QString &stem) {
        const Note *n = noteNamed(m, stem + ".md");
        return n ? n->id : QUuid::createUuid();
    };
    QVERIFY(QFile::remove(f.indexPath()));
    m.moveNote(idOf(moved), idOf(target));
    QStringList expected;
    for (const QString &s : order)
        expected.append(s + ".md");
    QCOMPARE(fileNames(m.notes()), expected);
    QCOMPARE(QFile::exists(f.indexPath()), indexWritten);
    if (indexWritten)
        QCOMPARE(f.indexFiles(), expected);
}

void TestNotesManager::moveNoteToEndOfLastNoteWritesNothing()
{
    NotesFixture f;
    f.write("a.md", "a", 300);
    f.write("b.md", "b", 200);
    NotesManager m(*f.storage);
    QVERIFY(QFile::remove(f.indexPath()));
    m.moveNoteToEnd(noteNamed(m, "a.md")->id);
    QVERIFY(!QFile::exists(f.indexPath()));
    m.moveNoteToEnd(noteNamed(m, "b.md")->id);
    QCOMPARE(fileNames(m.notes()), (QStringList{"a.md", "b.md"}));
    QCOMPARE(f.indexFiles(), (QStringList{"a.md", "b.md"}));
}

void TestNotesManager::trashingTheCurrentNotePicksTheEarliestOpened()
{
    RecordingDesktop desktop;
    NotesFixture f;
    f.write("w.md", "w", 400);
    f.write("x.md", "x", 300);
    f.write("y.md", "y", 200);
    f.write("z.md", "z", 100);
    NotesManager m(*f.storage); // z current and opened
    const Note w = *noteNamed(m, "w.md"), x = *noteNamed(m, "x.md"), y = *noteNamed(m, "y.md"),
               z = *noteNamed(m, "z.md");

    // Deleting a note that is not current leaves the current one.
    m.trashNote(w);
    QCOMPARE(m.currentNote()->id, z.id);
    QVERIFY(!f.exists("w.md"));

    m.select(x);
    m.select(y);
    m.select(z);
    QCOMPARE(m.openNoteIDs(), (QList<QUuid>{z.id, x.id, y.id}));
    m.trashNote(z);
    QCOMPARE(m.currentNote()->id, x.id);
    QCOMPARE(m.openNoteIDs(), (QList<QUuid>{x.id, y.id}));
    QCOMPARE(fileNames(m.notes()), (QStringList{"y.md", "x.md"}));
    QCOMPARE(f.indexFiles(), (QStringList{"y.md", "x.md"}));
    QCOMPARE(desktop.trashed.size(), 2);
}

void TestNotesManager::trashingTheOnlyNoteCreatesANewOne()
{
    RecordingDesktop desktop;
    NotesFixture f;
    f.write("Only.md", "Only");
    NotesManager m(*f.storage);
    const QUuid only = m.notes().first().id;
    QSignalSpy notesSpy(&m, &NotesManager::notesChanged);
    m.trashNote(m.notes().first());
    QCOMPARE(m.notes().size(), 1);
    QVERIFY(m.notes().first().id != only);
    QCOMPARE(m.notes().first().filename, QStringLiteral("Untitled.md"));
    QCOMPARE(m.currentNote()->id, m.notes().first().id);
    QCOMPARE(m.openNoteIDs(), QList<QUuid>{m.notes().first().id});
    QCOMPARE(f.files(), QStringList{"Untitled.md"});
    QCOMPARE(f.indexFiles(), QStringList{"Untitled.md"});
    QVERIFY(notesSpy.count() >= 2); // removed, then created
}

void TestNotesManager::trashWithoutTrashAsksBeforeDeleting_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Delete") << 0 << true;
    QTest::newRow("Cancel") << 1 << false;
    QTest::newRow("dismissed") << -1 << false;
}

void TestNotesManager::trashWithoutTrashAsksBeforeDeleting()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    RecordingDesktop desktop;
    desktop.trashAnswer = TrashResult{TrashResult::Status::NoTrash, "This volume has no Trash."};
    ScriptedDialogs dialogs;
    dialogs.answerAlert(answer);
    NotesFixture f;
    f.write("Keep.md", "Keep", 200);
    f.write("Gone.md", "# Gone", 100);
    NotesManager m(*f.storage);
    m.trashNote(*noteNamed(m, "Gone.md"));
    QCOMPARE(dialogs.alerts().size(), 1);
    const AlertRequest alert = dialogs.alerts().first();
    QCOMPARE(alert.message, QStringLiteral("Delete \u201CGone\u201D permanently?"));
    QCOMPARE(alert.informativeText, QStringLiteral("This folder has no Trash, so the note cannot be restored."));
    QCOMPARE(alert.buttons, (QStringList{"Delete", "Cancel"}));
    QCOMPARE(alert.destructiveButton, 0);
    QCOMPARE(f.exists("Gone.md"), !deleted);
    QCOMPARE(bool(noteNamed(m, "Gone.md")), !deleted);
    QCOMPARE(m.currentNote()->filename, deleted ? QStringLiteral("Keep.md") : QStringLiteral("Gone.md"));
}

void TestNotesManager::failedTrashChangesNothing()
{
    RecordingDesktop desktop;
    desktop.trashAnswer = TrashResult{TrashResult::Status::Failed, "Permission denied."};
    ScriptedDialogs dialogs;
    NotesFixture f;
    f.write("Stay.md", "Stay");
    NotesManager m(*f.storage);
    const QList<Note> before = m.notes();
    m.trashNote(m.notes().first());
    QCOMPARE(dialogs.alerts().size(), 1);
    QCOMPARE(dialogs.alerts().first().message, QStringLiteral("Could not move \u201CStay\u201D to the Trash"));
    QCOMPARE(dialogs.alerts().first().informativeText, QStringLiteral("Permission denied."));
    QCOMPARE(m.notes(), before);
    QVERIFY(f.exists("Stay.md"));

    // A failed permanent deletion after "Delete" changes nothing either: here
    // a folder has taken the note's file name.
    desktop.trashAnswer = TrashResult{TrashResult::Status::NoTrash, "No Trash."};
    dialogs.answerAlert(0);
    Note taken = m.notes().first();
    taken.filename = "folder.md";
    QVERIFY(QDir().mkpath(f.path("folder.md")));
    m.trashNote(taken);
    QCOMPARE(dialogs.alerts().size(), 3);
    QCOMPARE(dialogs.alerts().at(2).message, QStringLiteral("Could not delete \u201CStay\u201D"));
    QVERIFY(!dialogs.alerts().at(2).informativeText.isEmpty());
    QCOMPARE(m.notes(), before);
    QVERIFY(QFileInfo(f.path("folder.md")).isDir());
}

void TestNotesManager::destroyingTheModelWritesPendingEdits()
{
    NotesFixture f;
    f.write("a.md", "a");
    {
        NotesManager m(*f.storage);
        m.updateContent("typed just before closing");
    }
    QCOMPARE(f.read("a.md"), QByteArray("typed just before closing"));
}

QTEST_MAIN(TestNotesManager)
#include "tst_notesmanager.moc"
