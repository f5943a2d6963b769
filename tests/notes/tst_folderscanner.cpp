/*
 * Tests FolderScanner::scan, which lists a folder's notes and reads only files whose identity
 * changed since the records passed in from an earlier scan. It reads the index file only when
 * files it reads need identifiers. Each Result carries the notes, the records for the next scan,
 * the number of files read, whether the folder could be listed, and the index if it was read.
 * Tests feed the records of one scan into the next and check which files were read again.
 */
#include "notes/FolderScanner.h"
#include "notes/NoteIndexEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

namespace {
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Sorted, so comparisons do not depend on the order of the scan.
QStringList names(const QList<Note> &notes)
{
    QStringList result;
    for (const Note &n : notes)
        result << n.filename;
    result.sort();
    return result;
}

// Returns a marker text when the note is absent, so a missing note fails the comparison with a
// readable value.
QString contentOf(const QList<Note> &notes, const QString &name)
{
    for (const Note &n : notes)
        if (n.filename == name)
            return n.content.toString();
    return QStringLiteral("<none>");
}
} // namespace

class TestFolderScanner : public QObject
{
    Q_OBJECT
private slots:
    void onlyChangedFilesAreReadAgain()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        for (const char *name : {"same.md", "inplace.md", "replaced.md", "touched.md", "gone.md", "renamed.md"})
            writeFile(folder + '/' + name, QByteArray("text of ") + name);
        // Older than the margin within which a change time is not trusted.
        QThread::msleep(2200);
        const FolderScanner::Result first = FolderScanner::scan(folder, dir.filePath("index.json"));
        QVERIFY(first.listed);
        QCOMPARE(first.filesRead, 6);

        // Passing the first scan's records lets an unchanged folder be rebuilt without reading any
        // file.
        const FolderScanner::Result again = FolderScanner::scan(folder, dir.filePath("index.json"), first.records);
        QCOMPARE(again.filesRead, 0);
        QCOMPARE(names(again.notes), names(first.notes));
        QCOMPARE(contentOf(again.notes, "same.md"), QStringLiteral("text of same.md"));
        QVERIFY(!again.index); // nothing needed identifiers

        // The original text and the new one are both 18 bytes, so a change must be detected
        // without relying on the size.
        writeFile(folder + "/inplace.md", "text of inplace.mX"); // same size, in place
        // replaced.md is swapped for a different file through renames, ending with a raw rename
        // over it.
        writeFile(folder + "/replaced.tmp", "replaced");
        QVERIFY(QFile::rename(folder + "/replaced.tmp", folder + "/replaced2.tmp"));
        QCOMPARE(::rename(QFile::encodeName(folder + "/replaced2.tmp").constData(),
                          QFile::encodeName(folder + "/replaced.md").constData()),
                 0);
        QFile touched(folder + "/touched.md");
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // Moving the modification time back three days, with the content left as it is, must still
        // count as a change.
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        touched.close();
        QVERIFY(QFile::remove(folder + "/gone.md"));
        // A rename that only changes case is seen as a new file, Renamed.md, and renamed.md drops
        // out.
        QVERIFY(QFile::rename(folder + "/renamed.md", folder + "/Renamed.md"));
        writeFile(folder + "/new.md", "new");

        // Uses the records of the second scan, which equal those of the first.
        const FolderScanner::Result third = FolderScanner::scan(folder, dir.filePath("index.json"), again.records);
        // inplace, replaced, touched, Renamed and new are read; same is not.
        QCOMPARE(third.filesRead, 5);
        QCOMPARE(names(third.notes),
                 (QStringList{"Renamed.md", "inplace.md", "new.md", "replaced.md", "same.md", "touched.md"}));
        QCOMPARE(contentOf(third.notes, "inplace.md"), QStringLiteral("text of inplace.mX"));
        QCOMPARE(contentOf(third.notes, "replaced.md"), QStringLiteral("replaced"));
        QCOMPARE(contentOf(third.notes, "new.md"), QStringLiteral("new"));
        QVERIFY(third.index); // read once, for the identifiers of the files read
        // One record per file now in the folder: gone.md left and new.md arrived.
        QCOMPARE(third.records.size(), 6);
    }

    void recentOrUntrustedFilesAreReadAgain()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        writeFile(folder + "/fresh.md", "fresh");
        // Written just now: a write in the same clock tick would leave the
        // identity as it is, so the next scan reads the file again.
        const FolderScanner::Result first = FolderScanner::scan(folder, dir.filePath("index.json"));
        QCOMPARE(first.filesRead, 1);
        // A file changed within the untrusted margin gets a record that is not trusted.
        QVERIFY(!first.records.value("fresh.md").trusted);
        // An untrusted record makes the next scan read the file again.
        QCOMPARE(FolderScanner::scan(folder, dir.filePath("index.json"), first.records).filesRead, 1);

        FolderScanner::Records trusted = first.records;
        trusted["fresh.md"].trusted = true;
        // A trusted record lets the scan skip the file. The fourth argument names files to read
        // regardless, which forces one read.
        QCOMPARE(FolderScanner::scan(folder, dir.filePath("index.json"), trusted).filesRead, 0);
        QCOMPARE(FolderScanner::scan(folder, dir.filePath("index.json"), trusted, {"fresh.md"}).filesRead, 1);
    }

    void identifiersOfFilesReadComeFromTheIndex()
    {
        QTemporaryDir dir;
        const QUuid id = QUuid::createUuid();
        // The index already names a.md with id, so reading a.md must take that identifier instead
        // of a new one.
        writeFile(dir.filePath("index.json"), NoteIndexEntry::encode({{id, "a.md"}}));
        writeFile(dir.path() + "/a.md", "a");
        const FolderScanner::Result scan = FolderScanner::scan(dir.path(), dir.filePath("index.json"));
        QCOMPARE(scan.notes.size(), 1);
        QCOMPARE(scan.notes.first().id, id);
        QCOMPARE(scan.index, (QList<NoteIndexEntry>{{id, "a.md"}}));
    }

    void unlistableFolderIsNotEmpty()
    {
        QTemporaryDir dir;
        // A folder that cannot be listed reports listed as false, so callers can tell it apart
        // from an empty folder.
        const FolderScanner::Result scan = FolderScanner::scan(dir.filePath("missing"), dir.filePath("index.json"));
        QVERIFY(!scan.listed);
        QVERIFY(scan.notes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFolderScanner)
#include "tst_folderscanner.moc"
