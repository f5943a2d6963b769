/*
 * Tests the change of notes folder: the open panel and alert it shows, the move of notes with free
 * names on clashes, the rollback when any copy fails, the switch that keeps notes where they are,
 * which files count as notes, and the file times kept by a move. Each test scripts the dialog
 * answers through ScriptedDialogs and runs NotesFolderChange::changeNotesFolder on the fixture's
 * storage. It then checks the dialogs shown, the signals recorded by Posted, the files on disk,
 * the storage's folder and the saved setting. A ScriptedCopy replaces file copying while it lives,
 * and copyNotes and markdownFiles are also called directly.
 */
#include "support/NotesFixture.h"

#include "notes/sync/NoteFileCopy.h"
#include "notes/sync/NotesFolderChange.h"
#include "platform/Installed.h"
#include "support/ScriptedDialogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Records the two signals of a change of folder.
struct Posted {
    // The lambdas capture this, and receiver is their context object. Both connections therefore
    // end when this Posted is destroyed, so no lambda runs on a dead Posted.
    explicit Posted(FileStorageService &storage)
    {
        QObject::connect(&storage, &FileStorageService::willChangeNotesFolder, &receiver, [this] { ++willChange; });
        QObject::connect(&storage, &FileStorageService::notesFolderChanged, &receiver,
                         [this](const QHash<QString, QString> &renamed) { changed.append(renamed); });
    }
    // Number of willChangeNotesFolder signals seen.
    int willChange = 0;
    // One entry per notesFolderChanged signal. Each entry maps an old file name to its new name
    // for notes renamed by a move, and is empty when nothing was renamed.
    QList<QHash<QString, QString>> changed;
    QObject receiver;
};

// Creates any missing parent folders first, so files can be planted in a target folder that was
// just made.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Copies note files through `copy` while it lives.
class ScriptedCopy : public NoteFileCopy
{
public:
    using Copy = std::function<std::optional<QString>(const QString &source, const QString &destination)>;
    // Installs itself as the NoteFileCopy at construction, so the code under test copies through
    // m_copy.
    explicit ScriptedCopy(Copy copy)
        : m_copy(std::move(copy))
    {
        Installed<const NoteFileCopy>::install(this);
    }
    // nullopt means the copy succeeded; a string is the error text reported for that file.
    std::optional<QString> copy(const QString &source, const QString &destination) const override
    {
        return m_copy(source, destination);
    }

private:
    Copy m_copy;
};

// Lists every entry, hidden and system ones included, in case-sensitive name order, so tests
// compare a folder's exact contents, folders and links included.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestNotesFolderChange : public QObject
{
    Q_OBJECT
private slots:
    void nothingHappensWithoutANewFolder_data();
    void nothingHappensWithoutANewFolder();
    void alertCountsTheNotes_data();
    void alertCountsTheNotes();
    void movingGivesFreeNamesAndModelsReload();
    void failedFileLeavesEverythingAsItWas_data();
    void failedFileLeavesEverythingAsItWas();
    void keepingNotesUsesTheChosenFolderAsItIs();
    void hiddenAndUpperCaseNotesMoveButFoldersAndLinksDoNot();
    void movedNotesKeepTheirTimes();
};

void TestNotesFolderChange::nothingHappensWithoutANewFolder_data()
{
    QTest::addColumn<QString>("choice"); // relative to the notes folder; "-" cancels the panel
    QTest::addColumn<int>("alertAnswer");
    QTest::addColumn<int>("alertsShown");
    QTest::newRow("panel cancelled") << "-" << 0 << 0;
    // "/./sub/.." resolves back to the notes folder itself, so it counts as no change and no alert
    // is shown.
    QTest::newRow("same folder through . and ..") << "/./sub/.." << 0 << 0;
    QTest::newRow("same folder with trailing slash") << "/" << 0 << 0;
    // a.md exists, so the alert has three buttons and answer 2 is Cancel. The next row answers -1,
    // a dismissed alert.
    QTest::newRow("alert cancelled") << "/../elsewhere" << 2 << 1;
    QTest::newRow("alert dismissed") << "/../elsewhere" << -1 << 1;
}

void TestNotesFolderChange::nothingHappensWithoutANewFolder()
{
    QFETCH(QString, choice);
    QFETCH(int, alertAnswer);
    QFETCH(int, alertsShown);
    NotesFixture f;
    f.write("a.md", "a");
    QDir().mkpath(f.folder() + "/sub");
    QDir().mkpath(f.folder() + "/../elsewhere");
    ScriptedDialogs dialogs;
    // "-" answers the panel with nullopt, a cancelled panel; any other choice is the notes
    // folder's path plus that suffix.
    dialogs.answerOpenPanel(choice == "-" ? std::nullopt : std::optional<QString>(f.folder() + choice));
    dialogs.answerAlert(alertAnswer);
    Posted posted(*f.storage);
    const QString before = f.folder();
    NotesFolderChange::changeNotesFolder(*f.storage);

    // shown holds the panel first and then any alerts, so the expected count is one plus
    // alertsShown.
    QCOMPARE(dialogs.shown.size(), 1 + alertsShown);
    const OpenPanelRequest panel = dialogs.shown.first().open;
    QCOMPARE(panel.title, QStringLiteral("Choose Notes Folder"));
    QCOMPARE(panel.message, QStringLiteral("Choose where Vellomar keeps your notes. Dropbox and Nextcloud folders work."));
    QCOMPARE(panel.prompt, QStringLiteral("Use This Folder"));
    QVERIFY(panel.canChooseDirectories && !panel.canChooseFiles && panel.canCreateDirectories);
    // The panel opens in the parent of the current notes folder.
    QCOMPARE(panel.directory, QFileInfo(before).absolutePath());
    QCOMPARE(f.storage->notesDirectory(), before);
    // Even when the alert was shown and then cancelled, no willChange signal is posted, and the
    // folder and files stay as they were.
    QCOMPARE(posted.willChange, 0);
    QVERIFY(posted.changed.isEmpty());
    QCOMPARE(f.files(), QStringList{"a.md"});
}

void TestNotesFolderChange::alertCountsTheNotes_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("informative");
    QTest::addColumn<QStringList>("buttons");
    // The count sentence uses "note" for 1 and "notes" for 2; both rows share this tail.
    const QString tail = " there, or keep them where they are and use the notes already in that folder.";
    const QStringList three{"Move My Notes There", "Use That Folder As It Is", "Cancel"};
    // With no notes to move, the alert drops the move button and keeps two buttons.
    QTest::newRow("none") << 0 << "Notes in that folder will appear in Vellomar."
                          << QStringList{"Use That Folder As It Is", "Cancel"};
    QTest::newRow("one") << 1 << "Move your 1 note" + tail << three;
    QTest::newRow("two") << 2 << "Move your 2 notes" + tail << three;
}

void TestNotesFolderChange::alertCountsTheNotes()
{
    QFETCH(int, count);
    QFETCH(QString, informative);
    QFETCH(QStringList, buttons);
    NotesFixture f;
    for (int i = 0; i < count; ++i)
        f.write(QString("n%1.md").arg(i), "n");
    QTemporaryDir target;
    ScriptedDialogs dialogs;
    dialogs.answerOpenPanel(target.path() + "/Writing");
    QDir().mkpath(target.path() + "/Writing");
    // Cancel is the last button, so the answer is 1 when there are two buttons and 2 when there
    // are three.
    dialogs.answerAlert(buttons.size() - 1); // Cancel
    NotesFolderChange::changeNotesFolder(*f.storage);
    QCOMPARE(dialogs.alerts().size(), 1);
    const AlertRequest alert = dialogs.alerts().first();
    // The message names only the last component of the chosen folder, in curly quotes.
    QCOMPARE(alert.message, QStringLiteral("Use \u201CWriting\u201D for your notes?"));
    QCOMPARE(alert.informativeText, informative);
    QCOMPARE(alert.buttons, buttons);
    QCOMPARE(alert.style, AlertRequest::Style::Warning);
}

// Target already holds a different A.md, so the moved A must get a free name. B is selected with
// an unsaved edit, to check that the edit is saved before the move and the selection is kept after
// it.
void TestNotesFolderChange::movingGivesFreeNamesAndModelsReload()
{
    NotesFixture f;
    f.write("A.md", "my A", 100);
    f.write("B.md", "my B", 200);
    QTemporaryDir target;
    writeFile(target.filePath("A.md"), "their A");
    NotesManager m(*f.storage);
    // Identifiers are taken before the move, to prove that notes keep them across it.
    const QUuid a = noteNamed(m, "A.md")->id, b = noteNamed(m, "B.md")->id;
    m.select(*noteNamed(m, "B.md"));
    m.updateContent("my B, edited");
    const QString old = f.folder();

    ScriptedDialogs dialogs;
    dialogs.answerOpenPanel(target.path());
    dialogs.answerAlert(0); // Move My Notes There
    Posted posted(*f.storage);
    NotesFolderChange::changeNotesFolder(*f.storage);

    QCOMPARE(dialogs.alerts().size(), 1);
    QCOMPARE(posted.willChange, 1);
    QCOMPARE(posted.changed.size(), 1);
    // Only A.md clashed, so the rename map has that single pair, and B.md keeps its name.
    QCOMPARE(posted.changed.first(), (QHash<QString, QString>{{"A.md", QStringLiteral("A 2.md")}}));
    // Names sort by code unit: the space in "A 2.md" sorts before the '.' in "A.md", so "A 2.md"
    // comes first.
    QCOMPARE(entries(target.path()), (QStringList{"A 2.md", "A.md", "B.md"}));
    // The old folder ends up empty: the notes were moved, not copied.
    QCOMPARE(entries(old), QStringList());
    QCOMPARE(f.storage->notesDirectory(), target.path());
    QCOMPARE(Settings::shared().string(SettingsKeys::notesFolderPath), target.path());

    // The model saved the pending edit before the move and reloaded after it.
    QFile movedB(target.filePath("B.md"));
    QVERIFY(movedB.open(QIODevice::ReadOnly));
    QCOMPARE(movedB.readAll(), QByteArray("my B, edited"));
    QCOMPARE(m.notes().size(), 3);
    // The moved A keeps its identifier under its new name, while the folder's own A.md is loaded
    // as a separate note.
    QCOMPARE(noteNamed(m, "A 2.md")->id, a);
    QCOMPARE(noteNamed(m, "A 2.md")->content.toString(), QStringLiteral("my A"));
    QCOMPARE(noteNamed(m, "B.md")->id, b);
    QCOMPARE(noteNamed(m, "A.md")->content.toString(), QStringLiteral("their A"));
    // The selection follows B by identifier.
    QCOMPARE(m.currentNote()->id, b);
}

void TestNotesFolderChange::failedFileLeavesEverythingAsItWas_data()
{
    QTest::addColumn<bool>("copyFails"); // else the copy comes out different
    QTest::addColumn<QString>("line");
    // In the "copy differs" row the copy reports success but leaves other bytes. That file is then
    // listed with a generic save error instead of a copy error text.
    QTest::newRow("copy fails") << true << "B.md: No space left on device";
    QTest::newRow("copy differs") << false << "B.md: The file couldn\u2019t be saved.";
}

void TestNotesFolderChange::failedFileLeavesEverythingAsItWas()
{
    QFETCH(bool, copyFails);
    QFETCH(QString, line);
    NotesFixture f;
    f.write("A.md", "A");
    f.write("B.md", "B");
    f.write("C.md", "C");
    // The setting is pointed at the old folder so the test can check that a failed move leaves it
    // there.
    Settings::shared().setString(SettingsKeys::notesFolderPath, f.folder());
    QTemporaryDir target;
    writeFile(target.filePath("A.md"), "theirs");
    // B.md either fails with an error text or is copied wrongly while reporting success. A.md and
    // C.md copy normally, so their copies must be removed again as well.
    const ScriptedCopy copy([&](const QString &from, const QString &to) -> std::optional<QString> {
        if (QFileInfo(from).fileName() == "B.md") {
            if (copyFails)
                return QStringLiteral("No space left on device");
            writeFile(to, "B, damaged"); // a copy was made: it must be removed too
            return std::nullopt;
        }
        return QFile::copy(from, to) ? std::nullopt : std::optional<QString>("copy failed");
    });
    NotesManager m(*f.storage);
    ScriptedDialogs dialogs;
    dialogs.answerOpenPanel(target.path());
    // Answer 0 is the move button.
    dialogs.answerAlert(0);
    Posted posted(*f.storage);
    NotesFolderChange::changeNotesFolder(*f.storage);

    // A second alert reports the failed move.
    QCOMPARE(dialogs.alerts().size(), 2);
    const AlertRequest failed = dialogs.alerts().at(1);
    QCOMPARE(failed.message, QStringLiteral("Your notes were not moved"));
    QCOMPARE(failed.informativeText,
             "Vellomar keeps using the current folder. These notes could not be copied:\n" + line);
    // Rollback removes every copy made in the target, including the renamed copy of A and C.md,
    // and leaves the target's own A.md with its content.
    QCOMPARE(entries(target.path()), QStringList{"A.md"});
    QFile theirs(target.filePath("A.md"));
    QVERIFY(theirs.open(QIODevice::ReadOnly));
    QCOMPARE(theirs.readAll(), QByteArray("theirs"));
    QCOMPARE(f.files(), (QStringList{"A.md", "B.md", "C.md"}));
    // The storage still uses the old folder, given here as the absolute path of the folder holding
    // A.md.
    QCOMPARE(f.storage->notesDirectory(), QFileInfo(f.path("A.md")).absolutePath());
    QCOMPARE(Settings::shared().string(SettingsKeys::notesFolderPath), f.folder());
    // willChange was posted once because the move started, but no notesFolderChanged followed,
    // because nothing changed.
    QCOMPARE(posted.willChange, 1);
    QVERIFY(posted.changed.isEmpty());
    QCOMPARE(m.notes().size(), 3);
}

void TestNotesFolderChange::keepingNotesUsesTheChosenFolderAsItIs()
{
    NotesFixture f;
    f.write("mine.md", "mine");
    QTemporaryDir target;
    writeFile(target.filePath("theirs.md"), "theirs");
    NotesManager m(*f.storage);
    const QString old = f.folder();
    ScriptedDialogs dialogs;
    dialogs.answerOpenPanel(target.path());
    // Answer 1 is "Use That Folder As It Is": nothing is copied and the storage switches to the
    // target as it is.
    dialogs.answerAlert(1); // Use That Folder As It Is
    Posted posted(*f.storage);
    NotesFolderChange::changeNotesFolder(*f.storage);
    QCOMPARE(posted.changed.size(), 1);
    // The folder changed but nothing was renamed, so the single posted map is empty.
    QVERIFY(posted.changed.first().isEmpty());
    QCOMPARE(entries(target.path()), QStringList{"theirs.md"});
    QCOMPARE(entries(old), QStringList{"mine.md"});
    QCOMPARE(fileNames(m.notes()), QStringList{"theirs.md"});
    // The current note becomes one from the new folder, here its only note.
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("theirs"));
}

void TestNotesFolderChange::hiddenAndUpperCaseNotesMoveButFoldersAndLinksDoNot()
{
    NotesFixture f;
    f.write(".hidden.md", "hidden");
    f.write("LOUD.MD", "loud");
    f.write("plain.txt", "not a note");
    // A folder named folder.md and a link named link.md look like notes by name only.
    // markdownFiles counts 2: .hidden.md, and LOUD.MD despite its upper-case extension.
    QDir().mkpath(f.path("folder.md"));
    QVERIFY(::symlink("LOUD.MD", QFile::encodeName(f.path("link.md")).constData()) == 0);
    QCOMPARE(NotesFolderChange::markdownFiles(f.folder()).size(), 2);

    QTemporaryDir target;
    // The clash for the hidden note gives ".hidden 2.md": the number goes after the whole base
    // name ".hidden", before ".md".
    writeFile(target.filePath(".hidden.md"), "taken");
    const NotesFolderChange::CopyResult result = NotesFolderChange::copyNotes(f.folder(), target.path());
    QVERIFY(result.failures.isEmpty());
    QCOMPARE(result.renamed, (QHash<QString, QString>{{".hidden.md", ".hidden 2.md"}}));
    QCOMPARE(entries(target.path()), (QStringList{".hidden 2.md", ".hidden.md", "LOUD.MD"}));
    // Only the two notes left the source folder; the folder, the link and the .txt file stay.
    QCOMPARE(entries(f.folder()), (QStringList{"folder.md", "link.md", "plain.txt"}));
}

void TestNotesFolderChange::movedNotesKeepTheirTimes()
{
    // The sidebar orders notes by their files' modification times: a move
    // must not make every note look edited just now.
    NotesFixture f;
    f.write("Old.md", "old");
    f.write("Older.md", "older");
    // Times have non-zero nanoseconds, so the check also catches a copy that keeps only whole
    // seconds.
    const struct timespec oldTimes[2] = {{1600000000, 123456789}, {1500000000, 987654321}}; // access, modification
    const struct timespec olderTimes[2] = {{1400000000, 0}, {1300000000, 500}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(f.path("Old.md")).constData(), oldTimes, 0) == 0);
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(f.path("Older.md")).constData(), olderTimes, 0) == 0);

    QTemporaryDir target;
    // A clash for Old.md makes the renamed copy, Old 2.md, keep its times too.
    writeFile(target.filePath("Old.md"), "taken");
    const NotesFolderChange::CopyResult result = NotesFolderChange::copyNotes(f.folder(), target.path());
    QVERIFY(result.failures.isEmpty());
    const struct {
        const char *name;
        const struct timespec *times;
    } expected[] = {{"Old 2.md", oldTimes}, {"Older.md", olderTimes}};
    for (const auto &e : expected) {
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(target.filePath(e.name)).constData(), &st) == 0);
        // Each of access and modification time is compared to the nanosecond.
        QCOMPARE(st.st_atim.tv_sec, e.times[0].tv_sec);
        QCOMPARE(st.st_atim.tv_nsec, e.times[0].tv_nsec);
        QCOMPARE(st.st_mtim.tv_sec, e.times[1].tv_sec);
        QCOMPARE(st.st_mtim.tv_nsec, e.times[1].tv_nsec);
    }
}

QTEST_MAIN(TestNotesFolderChange)
#include "tst_notesfolderchange.moc"
