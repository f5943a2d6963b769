#include "notes/storage/NoteFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
QByteArray get(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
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
};

void TestNoteFileWriter::writesOnlyOverWhatWasSeen_data()
{
    QTest::addColumn<QByteArray>("onDisk");   // "<none>": no file
    QTest::addColumn<QByteArray>("expected"); // "<none>": the name must be free
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("after");
    const int written = int(NoteFileWriter::Outcome::Kind::Written);
    const int clash = int(NoteFileWriter::Outcome::Kind::Clash);
    QTest::newRow("as seen") << QByteArray("old") << QByteArray("old") << written << QByteArray("new");
    QTest::newRow("changed outside") << QByteArray("theirs") << QByteArray("old") << clash << QByteArray("theirs");
    QTest::newRow("removed outside") << QByteArray("<none>") << QByteArray("old") << written << QByteArray("new");
    QTest::newRow("new name free") << QByteArray("<none>") << QByteArray("<none>") << written << QByteArray("new");
    QTest::newRow("new name taken") << QByteArray("theirs") << QByteArray("<none>") << clash << QByteArray("theirs");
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
    std::function<bool(const QByteArray &)> matches;
    if (expected != "<none>")
        matches = [expected](const QByteArray &bytes) { return bytes == expected; };

    const NoteFileWriter::Outcome result = NoteFileWriter::write(path, "new", matches);
    QCOMPARE(int(result.kind), outcome);
    QCOMPARE(get(path), after);
    if (result.kind == NoteFileWriter::Outcome::Kind::Clash) {
        QCOMPARE(result.found, onDisk);
        QCOMPARE(inodeOf(path), before); // the other program's file itself is back in place
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Note.md"});
}

void TestNoteFileWriter::keepsPermissionsAndLeavesNoTemporaryFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Note.md");
    put(path, "old");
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
    QCOMPARE(int(NoteFileWriter::write(path, content, {}).kind), written);
    QCOMPARE(get(path), content);
    const auto seen = [&](const QByteArray &bytes) { return bytes == content; };
    QCOMPARE(int(NoteFileWriter::write(path, "shorter", seen).kind), written);
    QCOMPARE(get(path), QByteArray("shorter"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("Caf\u00E9.md")}));
}

void TestNoteFileWriter::failsWithoutFolder()
{
    QTemporaryDir dir;
    const auto result = NoteFileWriter::write(dir.filePath("gone/Note.md"), "new", {});
    QCOMPARE(int(result.kind), int(NoteFileWriter::Outcome::Kind::Failed));
    QVERIFY(!result.error.isEmpty());
}

QTEST_GUILESS_MAIN(TestNoteFileWriter)
#include "tst_notefilewriter.moc"
