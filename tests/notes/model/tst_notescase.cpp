// Letter case in note file names: a folder either tells "Todo.md" and
// "todo.md" apart (two files, two notes) or ignores case (one file). The
// case-ignoring kind cannot be mounted here, so it is reached through the
// folder decision itself.

#include "support/NotesFixture.h"

#include "notes/storage/FolderCase.h"
#include "notes/storage/FolderScanner.h"
#include "notes/storage/NoteIndex.h"
#include "notes/storage/NoteIndexEntry.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedFolderCase.h"

#include <unistd.h>

#include <QGuiApplication>

namespace {

// Makes `folder` count as a folder that ignores letter case while it lives.
class IgnoreCaseIn
{
public:
    explicit IgnoreCaseIn(const QString &folder)
        : m_decision([folder](const QString &asked) -> std::optional<bool> {
            if (asked == folder)
                return true;
            return std::nullopt;
        })
    {
    }

private:
    ScriptedFolderCase m_decision;
};

// The text of the model's note in file `name`; a marker when there is none.
QString textOf(const NotesManager &m, const QString &name)
{
    const Note *note = noteNamed(m, name);
    return note ? note->content.toString() : QStringLiteral("<no note in %1>").arg(name);
}

QStringList contents(const QList<Note> &notes)
{
    QStringList texts;
    for (const Note &n : notes)
        texts.append(n.content.toString());
    return texts;
}

} // namespace

class TestNotesCase : public QObject
{
    Q_OBJECT
private slots:
    void folderDecision_data();
    void folderDecision();
    void decisionCanBeForcedPerFolder();
    void keys_data();
    void keys();

    void twinsAreTwoNotes();
    void editingTheSecondTwinWritesItsOwnFile();
    void trashingATwinTrashesOnlyItsFile();
    void newNoteBesideALowerCaseUntitled();
    void readableRenameBesideALowerCaseTwin();
    void caseOnlyRenameOutside_data();
    void caseOnlyRenameOutside();
    void indexMatchesByTheFolderKey_data();
    void indexMatchesByTheFolderKey();
};

void TestNotesCase::folderDecision_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("empty folder") << QStringList{};
    QTest::newRow("names without letters") << QStringList{"123.md", "4 5"};
    QTest::newRow("one note") << QStringList{"Todo.md"};
    QTest::newRow("two notes that differ in case") << QStringList{"Todo.md", "todo.md"};
    // Two names of one file, differing in case: a hard link, not a folder
    // that ignores case.
    QTest::newRow("hard link under the other case") << QStringList{"note.md", "NOTE.MD=note.md"};
}

void TestNotesCase::folderDecision()
{
    // The test folders live on a Linux file system that tells case apart.
    QFETCH(QStringList, entries);
    QTemporaryDir dir;
    for (const QString &entry : entries) {
        // "name=target" makes a hard link to an entry made before.
        const QStringList parts = entry.split(u'=');
        if (parts.size() == 2) {
            QVERIFY(::link(QFile::encodeName(dir.filePath(parts[1])).constData(),
                           QFile::encodeName(dir.filePath(parts[0])).constData())
                    == 0);
            continue;
        }
        QFile file(dir.filePath(entry));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // First decided by a scan, from the note files its listing showed (the
    // decision is remembered for the folder), then by the probe on its own.
    FolderScanner::scan(dir.path(), dir.filePath("index.json"));
    QVERIFY(!FolderCase::of(dir.path()).ignoresCase());
    QVERIFY(!FolderCase::probeIgnoresCase(dir.path()));
    // The probe leaves nothing behind.
    QDir listing(dir.path());
    QCOMPARE(listing.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
             entries.size());
}

void TestNotesCase::decisionCanBeForcedPerFolder()
{
    QTemporaryDir forced, other;
    IgnoreCaseIn ignore(forced.path());
    QVERIFY(FolderCase::of(forced.path()).ignoresCase());
    QVERIFY(!FolderCase::of(other.path()).ignoresCase());
}

void TestNotesCase::keys_data()
{
    QTest::addColumn<bool>("ignoresCase");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("exact: case differs") << false << "Todo.md" << "todo.md" << false;
    QTest::newRow("exact: equal") << false << "Todo.md" << "Todo.md" << true;
    QTest::newRow("ignoring: case differs") << true << "Todo.md" << "TODO.MD" << true;
    QTest::newRow("ignoring: beyond ASCII") << true << QString::fromUtf16(u"\u00C9t\u00E9.md")
                                             << QString::fromUtf16(u"\u00E9t\u00E9.md") << true;
    QTest::newRow("ignoring: other name") << true << "Todo.md" << "Todos.md" << false;
}

void TestNotesCase::keys()
{
    QFETCH(bool, ignoresCase);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const FolderCase names(ignoresCase);
    QCOMPARE(names.same(a, b), same);
    QCOMPARE(names.key(a) == names.key(b), same);
}

void TestNotesCase::twinsAreTwoNotes()
{
    NotesFixture f;
    f.write("Todo.md", "Todo: the big one", 200);
    NotesManager m(*f.storage);
    f.write("todo.md", "todo: the small one", 100);
    m.reconcileWithDisk();

    QCOMPARE(m.notes().size(), 2);
    QCOMPARE(fileNames(m.notes()), (QStringList{"todo.md", "Todo.md"}));
    QCOMPARE(contents(m.notes()), (QStringList{"todo: the small one", "Todo: the big one"}));
    QVERIFY(m.notes().at(0).id != m.notes().at(1).id);

    // A second pass finds nothing to change, and a new model sees the same.
    m.reconcileWithDisk();
    QCOMPARE(contents(m.notes()), (QStringList{"todo: the small one", "Todo: the big one"}));
    NotesManager again(*f.storage);
    QCOMPARE(again.notes().size(), 2);
    QCOMPARE(textOf(again, "todo.md"), QStringLiteral("todo: the small one"));
    QCOMPARE(textOf(again, "Todo.md"), QStringLiteral("Todo: the big one"));
}

void TestNotesCase::editingTheSecondTwinWritesItsOwnFile()
{
    NotesFixture f;
    f.write("Todo.md", "Todo: big", 200);
    f.write("todo.md", "todo: small", 100);
    NotesManager m(*f.storage);
    QCOMPARE(m.notes().size(), 2);
    m.select(m.notes().at(1));
    const QString edited = m.currentNote()->filename;
    const QString other = edited == "Todo.md" ? QStringLiteral("todo.md") : QStringLiteral("Todo.md");
    const QByteArray otherBytes = f.read(other);

    m.updateContent(m.currentNote()->content.toString() + " and more");
    m.flushPendingSaves();
    m.reconcileWithDisk();
    QVERIFY(f.read(edited).endsWith(" and more"));
    QCOMPARE(f.read(other), otherBytes);
    QVERIFY(textOf(m, edited).endsWith(" and more"));
    QCOMPARE(textOf(m, other).toUtf8(), otherBytes);
}

void TestNotesCase::trashingATwinTrashesOnlyItsFile()
{
    RecordingDesktop desktop;
    NotesFixture f;
    f.write("Todo.md", "Todo: big", 200);
    f.write("todo.md", "todo: small", 100);
    NotesManager m(*f.storage);
    m.reconcileWithDisk();
    QVERIFY(noteNamed(m, "todo.md"));
    m.trashNote(*noteNamed(m, "todo.md"));
    QCOMPARE(desktop.trashed, QStringList{f.path("todo.md")});
    m.reconcileWithDisk();
    QCOMPARE(fileNames(m.notes()), QStringList{"Todo.md"});
    QCOMPARE(m.notes().first().content.toString(), QStringLiteral("Todo: big"));
}

void TestNotesCase::newNoteBesideALowerCaseUntitled()
{
    NotesFixture f;
    f.write("untitled.md", "an older note", 100);
    NotesManager m(*f.storage);
    m.createNote();
    QCOMPARE(m.currentNote()->filename, QStringLiteral("Untitled.md"));
    m.reconcileWithDisk();
    QCOMPARE(m.currentNote()->content.toString(), QString());

    m.updateContent("New note");
    m.flushPendingSaves();
    m.reconcileWithDisk();
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("New note"));
    QCOMPARE(f.read("untitled.md"), QByteArray("an older note"));
    QCOMPARE(textOf(m, "untitled.md"), QStringLiteral("an older note"));
    QCOMPARE(m.notes().size(), 2);
}

void TestNotesCase::readableRenameBesideALowerCaseTwin()
{
    NotesFixture f;
    f.write("plans.md", "plans of last year", 100);
    NotesManager m(*f.storage);
    m.createNote();
    m.updateContent("Plans\nfor this year");
    QTRY_VERIFY_WITH_TIMEOUT(f.exists("Plans.md"), 4000);
    m.reconcileWithDisk();
    QCOMPARE(m.currentNote()->filename, QStringLiteral("Plans.md"));
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("Plans\nfor this year"));
    QCOMPARE(f.read("Plans.md"), QByteArray("Plans\nfor this year"));
    QCOMPARE(f.read("plans.md"), QByteArray("plans of last year"));
    QCOMPARE(textOf(m, "plans.md"), QStringLiteral("plans of last year"));
}

void TestNotesCase::caseOnlyRenameOutside_data()
{
    QTest::addColumn<bool>("ignoresCase");
    QTest::newRow("folder that tells case apart") << false;
    QTest::newRow("folder that ignores case") << true;
}

void TestNotesCase::caseOnlyRenameOutside()
{
    // Where case counts, "IDEAS.md" is another file: the clean note of
    // "Ideas.md" leaves and the new name comes in. Where it does not, it is
    // the same note, which follows the file's new spelling.
    QFETCH(bool, ignoresCase);
    NotesFixture f;
    std::optional<IgnoreCaseIn> ignore;
    if (ignoresCase)
        ignore.emplace(f.folder());
    f.write("Ideas.md", "Ideas", 100);
    f.write("Plans.md", "Plans", 200);
    NotesManager m(*f.storage);
    QVERIFY(noteNamed(m, "Ideas.md"));
    const QUuid ideas = noteNamed(m, "Ideas.md")->id;
    QVERIFY(QFile::rename(f.path("Ideas.md"), f.path("IDEAS.md")));
    m.reconcileWithDisk();
    QCOMPARE(m.notes().size(), 2);
    QCOMPARE(m.notes().first().filename, QStringLiteral("IDEAS.md"));
    QCOMPARE(m.notes().first().id == ideas, ignoresCase);
    QVERIFY(!noteNamed(m, "Ideas.md"));
    m.select(m.notes().first());
    m.updateContent("Ideas, more");
    m.flushPendingSaves();
    QCOMPARE(f.read("IDEAS.md"), QByteArray("Ideas, more"));
    QCOMPARE(f.files(), (QStringList{"IDEAS.md", "Plans.md"}));
}

void TestNotesCase::indexMatchesByTheFolderKey_data()
{
    QTest::addColumn<bool>("ignoresCase");
    QTest::newRow("folder that tells case apart") << false;
    QTest::newRow("folder that ignores case") << true;
}

void TestNotesCase::indexMatchesByTheFolderKey()
{
    // The index names "Note.md"; the folder holds "note.md". Only a folder
    // that ignores case takes them for one file.
    QFETCH(bool, ignoresCase);
    NotesFixture f;
    std::optional<IgnoreCaseIn> ignore;
    if (ignoresCase)
        ignore.emplace(f.folder());
    const QUuid id = QUuid::createUuid();
    QFile index(f.indexPath());
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write(NoteIndexEntry::encode({{id, QStringLiteral("Note.md")}}));
    index.close();
    f.write("note.md", "note");
    const QList<Note> notes = f.storage->scanNotes().notes;
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.first().id == id, ignoresCase);
    const NoteIndex ids = NoteIndex::of({{id, QStringLiteral("Note.md")}}, FolderCase(ignoresCase));
    QCOMPARE(ids.idOf(FolderCase(ignoresCase).key(QStringLiteral("note.md"))).has_value(), ignoresCase);
}

QTEST_MAIN(TestNotesCase)
#include "tst_notescase.moc"
