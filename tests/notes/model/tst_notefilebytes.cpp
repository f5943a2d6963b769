// What a note's file holds besides the text: a UTF-8 byte-order mark that
// must survive saves without showing in the text, and the temporary files of
// saves and index writes that an earlier run did not finish.

#include "support/NotesFixture.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The three bytes of the UTF-8 byte-order mark, put in front of file contents by the tests that
// need it.
const QByteArray bom("\xEF\xBB\xBF");

// Sets both the access time and the modification time to the given number of seconds before now,
// without following a symlink at the path. The stale-file tests use this so that a file looks left
// over from an earlier run.
void setAge(const QString &path, int seconds)
{
    const struct timespec then = {time(nullptr) - seconds, 0};
    const struct timespec times[2] = {then, then};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

} // namespace

// Slots are declared here and defined below. Each _data slot feeds the slot of the same name
// without the suffix.
class TestNoteFileBytes : public QObject
{
    Q_OBJECT
private slots:
    void byteOrderMarkIsKeptButNotShown_data();
    void byteOrderMarkIsKeptButNotShown();
    void byteOrderMarkFollowsAnOutsideChange();
    void saveKeepsTheByteOrderMark();
    void staleSaveFilesAreRemovedOnLoad_data();
    void staleSaveFilesAreRemovedOnLoad();
    void staleSaveFilesAreRemovedAfterAFolderChange();
    void staleIndexFilesAreRemovedOnLoad_data();
    void staleIndexFilesAreRemovedOnLoad();
};

void TestNoteFileBytes::byteOrderMarkIsKeptButNotShown_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("with a byte-order mark") << bom;
    QTest::newRow("without") << QByteArray();
}

// The loaded text and the title never include the mark. Every save writes back exactly the prefix
// the file started with, whether or not it had one.
void TestNoteFileBytes::byteOrderMarkIsKeptButNotShown()
{
    QFETCH(QByteArray, prefix);
    NotesFixture f;
    f.write("Title.md", prefix + "# Title\nfirst words");
    NotesManager m(*f.storage);
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("# Title\nfirst words"));
    QCOMPARE(m.currentNote()->title(), QStringLiteral("Title"));

    m.updateContent("# Title\nfirst words, and more");
    m.flushPendingSaves();
    QCOMPARE(f.read("Title.md"), prefix + "# Title\nfirst words, and more");
    // The next save, after the model has read its own write back, keeps it too.
    m.reconcileWithDisk();
    m.updateContent("# Title\nfirst words, and more again");
    m.flushPendingSaves();
    QCOMPARE(f.read("Title.md"), prefix + "# Title\nfirst words, and more again");
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("# Title\nfirst words, and more again"));
}

void TestNoteFileBytes::byteOrderMarkFollowsAnOutsideChange()
{
    // Another program rewrites the file with a mark: the note's text still
    // does not show it, and the next save keeps it.
    NotesFixture f;
    f.write("Note.md", "plain");
    NotesManager m(*f.storage);
    // The file is rewritten on disk after the manager has loaded it. reconcileWithDisk must pick
    // up both the new text and the new presence of the mark.
    f.write("Note.md", bom + "marked");
    m.reconcileWithDisk();
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("marked"));
    m.updateContent("marked, edited");
    m.flushPendingSaves();
    QCOMPARE(f.read("Note.md"), bom + "marked, edited");
}

void TestNoteFileBytes::saveKeepsTheByteOrderMark()
{
    NotesFixture f;
    f.write("a.md", bom + "text");
    NotesManager m(*f.storage);
    QCOMPARE(m.notes().size(), 1);
    QCOMPARE(m.currentNote()->content.toString(), QStringLiteral("text"));
    m.updateContent("new text");
    m.flushPendingSaves();
    QVERIFY(m.saveFailures().isEmpty());
    QCOMPARE(f.read("a.md"), bom + "new text");
}

void TestNoteFileBytes::staleSaveFilesAreRemovedOnLoad_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("age"); // seconds before now; -1 for just now
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("removed");
    // The rows show that only a regular file is removed, and only one whose name is this exact
    // save or case-probe prefix plus a six-character suffix and that is old enough. A recent one,
    // a .md name, a longer suffix, a missing dot, another prefix or a folder stay.
    QTest::newRow("interrupted save of an earlier run") << ".vellomar-save-Ab12Cd" << 3600 << false << true;
    QTest::newRow("case probe of an earlier run") << ".vellomar-case-probe-Ab12Cd" << 3600 << false << true;
    QTest::newRow("save of this run") << ".vellomar-save-Xy34Zw" << -1 << false << false;
    QTest::newRow("a note named like one") << ".vellomar-save-Ab12Cd.md" << 3600 << false << false;
    QTest::newRow("longer name") << ".vellomar-save-Ab12Cd7" << 3600 << false << false;
    QTest::newRow("without the dot") << "vellomar-save-Ab12Cd" << 3600 << false << false;
    QTest::newRow("another program's file") << ".other-save-Ab12Cd" << 3600 << false << false;
    QTest::newRow("a folder") << ".vellomar-save-Qq11Qq" << 3600 << true << false;
}

void TestNoteFileBytes::staleSaveFilesAreRemovedOnLoad()
{
    QFETCH(QString, name);
    QFETCH(int, age);
    QFETCH(bool, folder);
    QFETCH(bool, removed);
    NotesFixture f;
    f.write("Note.md", "note");
    if (folder)
        QVERIFY(QDir(f.folder()).mkdir(name));
    else
        f.write(name, "half of a note");
    // An age of -1 keeps the timestamp from the write just made, which is how a file of the
    // current run looks.
    if (age >= 0)
        setAge(f.path(name), age);
    NotesManager m(*f.storage);
    QCOMPARE(f.exists(name), !removed);
    // The note list holds Note.md, plus the leftover only when its name ends in .md. The real
    // note's bytes must stay untouched.
    QCOMPARE(fileNames(m.notes()), QStringList{"Note.md"} + (name.endsWith(".md") ? QStringList{name} : QStringList{}));
    QCOMPARE(f.read("Note.md"), QByteArray("note"));
}

void TestNoteFileBytes::staleSaveFilesAreRemovedAfterAFolderChange()
{
    NotesFixture f;
    f.write("Note.md", "note");
    NotesManager m(*f.storage);
    // The stale file sits in a second folder that the manager sees only after setNotesFolder and
    // reloadAfterFolderChange. So cleanup must run on a folder change, not just at construction.
    QTemporaryDir other;
    const QString stale = other.filePath(".vellomar-save-Ab12Cd");
    QFile file(stale);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // An age of 600 seconds is already old enough to count as stale here.
    setAge(stale, 600);
    f.storage->setNotesFolder(other.path());
    m.reloadAfterFolderChange({});
    QVERIFY(!QFileInfo::exists(stale));
}

void TestNoteFileBytes::staleIndexFilesAreRemovedOnLoad_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("age"); // seconds before now; -1 for just now
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("removed");
    // The rows show the index leftover pattern: "index.json." plus exactly six letters or digits,
    // old enough and a regular file. A backup name, a longer or non-alphanumeric suffix, another
    // file's name or a folder stay.
    QTest::newRow("interrupted index write of an earlier run") << "index.json.AbCdEf" << 3600 << false << true;
    QTest::newRow("with digits") << "index.json.a1B2c3" << 3600 << false << true;
    QTest::newRow("index write of this run") << "index.json.XyZwVu" << -1 << false << false;
    QTest::newRow("longer name") << "index.json.AbCdEfG" << 3600 << false << false;
    QTest::newRow("not letters") << "index.json.AbC-Ef" << 3600 << false << false;
    QTest::newRow("another file's") << "order.json.AbCdEf" << 3600 << false << false;
    QTest::newRow("a backup") << "index.json~" << 3600 << false << false;
    QTest::newRow("a folder") << "index.json.QqWwEe" << 3600 << true << false;
}

void TestNoteFileBytes::staleIndexFilesAreRemovedOnLoad()
{
    QFETCH(QString, name);
    QFETCH(int, age);
    QFETCH(bool, folder);
    QFETCH(bool, removed);
    NotesFixture f;
    f.write("Note.md", "note");
    // Index leftovers sit next to the index file, which is in a different folder from the notes.
    const QString appFolder = QFileInfo(f.indexPath()).absolutePath();
    const QString path = appFolder + QLatin1Char('/') + name;
    if (folder) {
        QVERIFY(QDir(appFolder).mkdir(name));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Writes the start of a truncated JSON array, as an interrupted index write would leave
        // behind.
        file.write("[\n  {\n");
    }
    if (age >= 0)
        setAge(path, age);
    NotesManager m(*f.storage);
    QCOMPARE(QFileInfo::exists(path), !removed);
    // Only Note.md is indexed, so the leftover file is never read as part of the index.
    QCOMPARE(f.indexFiles(), QStringList{"Note.md"});
}

QTEST_MAIN(TestNoteFileBytes)
#include "tst_notefilebytes.moc"
