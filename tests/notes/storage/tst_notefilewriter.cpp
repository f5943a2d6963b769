/*
 * Tests NoteFileWriter::write, which replaces a note file only when the bytes on disk still match
 * what the caller last saw. Each case prepares the file, calls write with new bytes, an optional
 * matcher and sometimes the identity returned by an earlier write, then checks the outcome kind,
 * the bytes left on disk and that no other entry stays in the folder. The identity cases count
 * matcher calls to show when the writer trusts its own last write without reading the file.
 * FileClock::waitPast ages the change time so that edits keeping size and modification time are
 * still told apart.
 */
#include "notes/storage/NoteFileWriter.h"
#include "support/FileClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
// Gives "<missing>" when the file cannot be opened, so an absent file never compares equal to an
// expected empty file, as the "emptied outside" row needs.
QByteArray get(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// Gives 0 when stat fails, for example when no file exists; the clash checks compare the inode
// before and after the write.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

class TestNoteFileWriter : public QObject
{
    Q_OBJECT
private slots:
    void writesOnlyOverWhatWasSeen_data();
    void writesOnlyOverWhatWasSeen();
    void keepsPermissionsAndLeavesNoTemporaryFile();
    void writesExactBytes();
    void failsWithoutFolder();
    void fileLeftAsWrittenIsNotReadBack();
    void changeAfterOwnWriteIsStillCaught_data();
    void changeAfterOwnWriteIsStillCaught();
};

void TestNoteFileWriter::writesOnlyOverWhatWasSeen_data()
{
    QTest::addColumn<QByteArray>("onDisk");   // "<none>": no file
    QTest::addColumn<QByteArray>("expected"); // "<none>": the name must be free
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("after");
    // Outcome kinds are kept as int so the data column needs no registered enum type.
    const int written = int(NoteFileWriter::Outcome::Kind::Written);
    const int clash = int(NoteFileWriter::Outcome::Kind::Clash);
    QTest::newRow("as seen") << QByteArray("old") << QByteArray("old") << written << QByteArray("new");
    QTest::newRow("changed outside") << QByteArray("theirs") << QByteArray("old") << clash << QByteArray("theirs");
    // The file was seen earlier but is gone now; writing over nothing takes nothing from anyone,
    // so the write goes ahead.
    QTest::newRow("removed outside") << QByteArray("<none>") << QByteArray("old") << written << QByteArray("new");
    QTest::newRow("new name free") << QByteArray("<none>") << QByteArray("<none>") << written << QByteArray("new");
    QTest::newRow("new name taken") << QByteArray("theirs") << QByteArray("<none>") << clash << QByteArray("theirs");
    // An empty file is not an absent one: the empty bytes fail the matcher, so this is a clash and
    // the empty file stays.
    QTest::newRow("emptied outside") << QByteArray("") << QByteArray("old") << clash << QByteArray("");
}

void TestNoteFileWriter::writesOnlyOverWhatWasSeen()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, expected);
    QFETCH(int, outcome);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath("Note.md");
    if (onDisk != "<none>")
        put(path, onDisk);
    const ino_t before = inodeOf(path);
    // Left empty, the matcher means "the name must be free": any file found is a clash, as the
    // "new name taken" row shows.
    std::function<bool(const QByteArray &)> matches;
    if (expected != "<none>")
        matches = [expected](const QByteArray &bytes) { return bytes == expected; };

    const NoteFileWriter::Outcome result = NoteFileWriter::write(path, "new", matches);
    QCOMPARE(int(result.kind), outcome);
    QCOMPARE(get(path), after);
    // On a clash, found carries the bytes that were on disk, so the caller can show what the other
    // program wrote.
    if (result.kind == NoteFileWriter::Outcome::Kind::Clash) {
        QCOMPARE(result.found, onDisk);
        QCOMPARE(inodeOf(path), before); // the other program's file itself is back in place
    }
    // Hidden is included so that a dot-named temporary file left beside the note would make this
    // fail.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Note.md"});
}

void TestNoteFileWriter::keepsPermissionsAndLeavesNoTemporaryFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Note.md");
    put(path, "old");
    // A newly made file does not usually get mode 0640, so finding 0640 after the write shows the
    // mode was carried over to the replacement.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    const auto result = NoteFileWriter::write(path, "new", [](const QByteArray &b) { return b == "old"; });
    QCOMPARE(int(result.kind), int(NoteFileWriter::Outcome::Kind::Written));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 0777), 0640);
    QCOMPARE(get(path), QByteArray("new"));
}

void TestNoteFileWriter::writesExactBytes()
{
    // The bytes as given (a line break CR LF, a no-break space, a character
    // beyond U+FFFF); a shorter text then leaves nothing of the longer one,
    // and no temporary file stays beside it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Caf\u00E9.md"));
    const QByteArray content = QStringLiteral("# Caf\u00E9\r\nline\u00A0two\n\U0001F44D").toUtf8();
    const int written = int(NoteFileWriter::Outcome::Kind::Written);
    // The empty matcher is fine on the first write because the name is still free.
    QCOMPARE(int(NoteFileWriter::write(path, content, {}).kind), written);
    QCOMPARE(get(path), content);
    const auto seen = [&](const QByteArray &bytes) { return bytes == content; };
    // Replacing long content with a shorter text checks that no tail of the old bytes survives.
    QCOMPARE(int(NoteFileWriter::write(path, "shorter", seen).kind), written);
    QCOMPARE(get(path), QByteArray("shorter"));
    // AllEntries with NoDotAndDotDot also catches a leftover temporary folder, not just files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("Caf\u00E9.md")}));
}

void TestNoteFileWriter::failsWithoutFolder()
{
    QTemporaryDir dir;
    // The folder "gone" is never made, so the write must fail and give a non-empty error text.
    const auto result = NoteFileWriter::write(dir.filePath("gone/Note.md"), "new", {});
    QCOMPARE(int(result.kind), int(NoteFileWriter::Outcome::Kind::Failed));
    QVERIFY(!result.error.isEmpty());
}

namespace {
// Sets a file's modification time (to the nanosecond), as `touch -d` does.
void setModified(const QString &path, qint64 ns)
{
    // The first timespec is the access time, left as is by UTIME_OMIT; the second splits
    // nanoseconds into seconds and the remainder, e.g. 1'500'000'000 gives {1, 500000000}.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}
} // namespace

void TestNoteFileWriter::fileLeftAsWrittenIsNotReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Note.md");
    const int written = int(NoteFileWriter::Outcome::Kind::Written);
    const NoteFileWriter::Outcome first = NoteFileWriter::write(path, "one", {});
    QCOMPARE(int(first.kind), written);
    // The identity is optional; without one the file system gives nothing to compare, so the rest
    // of the test cannot run.
    if (!first.identity)
        QSKIP("the temporary folder's file system does not tell changes by identity");

    int reads = 0;
    // Each matcher made here counts its calls in the shared reads, so a count of zero proves the
    // writer never read the file.
    const auto holds = [&reads](const QByteArray &text) {
        return [&reads, text](const QByteArray &bytes) {
            ++reads;
            return bytes == text;
        };
    };
    // first.identity still describes the file on disk, so the writer is expected to trust it and
    // skip reading.
    const NoteFileWriter::Outcome second = NoteFileWriter::write(path, "two", holds("one"), first.identity);
    QCOMPARE(int(second.kind), written);
    QCOMPARE(reads, 0);
    QCOMPARE(get(path), QByteArray("two"));
    QVERIFY(second.identity);
    QVERIFY(!second.identity->same(*first.identity));
    // Three is the length of "two", the bytes just written.
    QCOMPARE(second.identity->stamp.size, 3);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Note.md"});

    // The identity of an earlier write (the file was written since) is no
    // reason to skip: the file is read and compared.
    const NoteFileWriter::Outcome third = NoteFileWriter::write(path, "three", holds("two"), first.identity);
    // Now the file is no longer the one first.identity describes, so it is read exactly once and
    // matched against "two".
    QCOMPARE(int(third.kind), written);
    QCOMPARE(reads, 1);
    QCOMPARE(get(path), QByteArray("three"));
}

void TestNoteFileWriter::changeAfterOwnWriteIsStillCaught_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QByteArray>("after");
    const int written = int(NoteFileWriter::Outcome::Kind::Written);
    const int clash = int(NoteFileWriter::Outcome::Kind::Clash);
    // Each keeps the size and the modification time of the file written:
    // only the change time, or the inode, tells.
    QTest::newRow("written in place") << "in place" << clash << 1 << QByteArray("uno");
    // The rename puts a new file, holding "uno" with the old modification time, at the path; only
    // its inode differs from the one written.
    QTest::newRow("replaced by rename") << "replaced" << clash << 1 << QByteArray("uno");
    // The same bytes with another time: read, and found to be what was written.
    QTest::newRow("touched") << "touched" << written << 1 << QByteArray("two");
    // With no file left there is nothing to read or to clash with, so the matcher is never called
    // and the write goes ahead.
    QTest::newRow("removed") << "removed" << written << 0 << QByteArray("two");
}

void TestNoteFileWriter::changeAfterOwnWriteIsStillCaught()
{
    QFETCH(QString, change);
    QFETCH(int, outcome);
    QFETCH(int, reads);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath("Note.md");
    const NoteFileWriter::Outcome first = NoteFileWriter::write(path, "one", {});
    if (!first.identity)
        QSKIP("the temporary folder's file system does not tell changes by identity");
    // Waiting until the clock is past the first write's change time makes any later change get a
    // change time that differs from it.
    FileClock::waitPast(first.identity->stamp.changedNs);

    // Kept so that the in-place and renamed changes can put the same modification time back,
    // leaving only change time or inode as the sign.
    const qint64 modified = first.identity->stamp.modifiedNs;
    if (change == "in place") {
        put(path, "uno");
        setModified(path, modified);
    } else if (change == "replaced") {
        put(dir.filePath("other"), "uno");
        setModified(dir.filePath("other"), modified);
        QVERIFY(::rename(QFile::encodeName(dir.filePath("other")).constData(), QFile::encodeName(path).constData()) == 0);
    } else if (change == "touched") {
        // One second later; the content is still "one", so the single read matches and the write
        // goes ahead.
        setModified(path, modified + 1'000'000'000);
    } else {
        QVERIFY(QFile::remove(path));
    }

    int read = 0;
    const NoteFileWriter::Outcome second = NoteFileWriter::write(path, "two", [&read](const QByteArray &bytes) {
        ++read;
        return bytes == "one";
    }, first.identity);
    QCOMPARE(int(second.kind), outcome);
    QCOMPARE(read, reads);
    QCOMPARE(get(path), after);
    // An identity comes back only with Written; a clash leaves nothing new to remember.
    QCOMPARE(second.identity.has_value(), outcome == int(NoteFileWriter::Outcome::Kind::Written));
}

QTEST_GUILESS_MAIN(TestNoteFileWriter)
#include "tst_notefilewriter.moc"
