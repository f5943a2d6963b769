/*
 * Checks FolderScanner::scan against real files in a temporary folder. Each test writes notes,
 * scans once to get records, changes files on disk, then scans again with those records and
 * compares what was read again and what came back. The records from one scan feed the next. A
 * trusted record lets its file be taken without reading, while files that are untrusted, named in
 * the Untrusted set or changed on disk are read again and counted in filesRead. A fresh scan with
 * no records serves as the reference result.
 */
#include "notes/storage/FolderScanner.h"
#include "notes/storage/NoteIndexEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
// A failed open is recorded as a test failure. Truncate makes a rewrite replace every earlier
// byte, so a shorter text leaves no old tail behind.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Sorted, so that comparisons don't depend on the order in which the scan lists the files.
QStringList names(const QList<Note> &notes)
{
    QStringList result;
    for (const Note &n : notes)
        result << n.filename;
    result.sort();
    return result;
}

QString contentOf(const QList<Note> &notes, const QString &name)
{
    for (const Note &n : notes)
        if (n.filename == name)
            return n.content.toString();
    return QStringLiteral("<none>");
}

// The position of the file with this native name in the records; -1 when none.
qsizetype positionOf(const FolderScanner::Records &records, QByteArrayView native)
{
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records.name(i) == native)
            return i;
    return -1;
}
} // namespace

// Each slot makes its own QTemporaryDir, which is removed when the slot returns, so no state
// passes between tests; the index path also lies inside that folder.
class TestFolderScanner : public QObject
{
    Q_OBJECT
private slots:
    // Six files cover each change a later scan must notice: untouched, rewritten in place at the
    // same size, replaced by rename, given only a new time, removed, and renamed by case.
    void onlyChangedFilesAreReadAgain()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        // Modified an hour ago, so that a write below gives each file another
        // modification time whatever the clock's resolution.
        const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
        for (const char *name : {"same.md", "inplace.md", "replaced.md", "touched.md", "gone.md", "renamed.md"}) {
            writeFile(folder + '/' + name, QByteArray("text of ") + name);
            QFile file(folder + '/' + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(anHourAgo, QFileDevice::FileModificationTime));
        }
        // Every file was changed before the scan began: with no margin, what
        // the scan read is trusted at once.
        constexpr std::chrono::nanoseconds noMargin {0};
        // With empty records and an empty Untrusted set every file is new, so all six are read.
        const FolderScanner::Result first = FolderScanner::scan(folder, dir.filePath("index.json"), {}, {}, noMargin);
        QVERIFY(first.listed);
        QCOMPARE(first.filesRead, 6);
        for (qsizetype i = 0; i < first.records.size(); ++i)
            QVERIFY2(first.records.trusted(i), first.records.name(i).toByteArray().constData());

        // Same folder with the first scan's trusted records: nothing changed on disk, so no file
        // is read and the texts come from the records.
        const FolderScanner::Result again =
            FolderScanner::scan(folder, dir.filePath("index.json"), first.records, {}, noMargin);
        QCOMPARE(again.filesRead, 0);
        QCOMPARE(names(again.notes), names(first.notes));
        QCOMPARE(contentOf(again.notes, "same.md"), QStringLiteral("text of same.md"));
        QVERIFY(!again.indexOrder); // nothing needed identifiers

        // Same length as before (18 bytes), so only the modification time tells this change apart.
        writeFile(folder + "/inplace.md", "text of inplace.mX"); // same size, in place
        writeFile(folder + "/replaced.tmp", "replaced");
        QVERIFY(QFile::rename(folder + "/replaced.tmp", folder + "/replaced2.tmp"));
        // QFile::rename refuses to overwrite an existing name, so the POSIX call is used to put
        // the new file over replaced.md.
        QCOMPARE(::rename(QFile::encodeName(folder + "/replaced2.tmp").constData(),
                          QFile::encodeName(folder + "/replaced.md").constData()),
                 0);
        QFile touched(folder + "/touched.md");
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // Only the time moves, three days back, while the bytes stay the same; the scan still
        // counts it as changed and reads it.
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        touched.close();
        QVERIFY(QFile::remove(folder + "/gone.md"));
        // A change of case only; the scan treats Renamed.md as a name it has no record for, so it
        // reads the file.
        QVERIFY(QFile::rename(folder + "/renamed.md", folder + "/Renamed.md"));
        writeFile(folder + "/new.md", "new");

        const FolderScanner::Result third =
            FolderScanner::scan(folder, dir.filePath("index.json"), again.records, {}, noMargin);
        // inplace, replaced, touched, Renamed and new are read; same is not.
        QCOMPARE(third.filesRead, 5);
        QCOMPARE(names(third.notes),
                 (QStringList{"Renamed.md", "inplace.md", "new.md", "replaced.md", "same.md", "touched.md"}));
        QCOMPARE(contentOf(third.notes, "inplace.md"), QStringLiteral("text of inplace.mX"));
        QCOMPARE(contentOf(third.notes, "replaced.md"), QStringLiteral("replaced"));
        QCOMPARE(contentOf(third.notes, "new.md"), QStringLiteral("new"));
        QVERIFY(third.indexOrder); // read once, for the identifiers of the files read
        // Still six records: gone.md left and new.md came, while renamed.md reappears as
        // Renamed.md.
        QCOMPARE(third.records.size(), 6);
    }

    // With a margin, a file modified within that span of the scan is left untrusted, so the next
    // scan reads it anyway. Setting trust by hand, or naming the file in Untrusted, decides the
    // other cases.
    void recentOrUntrustedFilesAreReadAgain()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        writeFile(folder + "/fresh.md", "fresh");
        // Written within the margin (an hour here, so that no slow machine
        // leaves it behind): a write in the same clock tick would leave the
        // identity as it is, so the next scan reads the file again.
        const FolderScanner::Result first =
            FolderScanner::scan(folder, dir.filePath("index.json"), {}, {}, std::chrono::hours(1));
        QCOMPARE(first.filesRead, 1);
        QVERIFY(!first.records.trusted(positionOf(first.records, "fresh.md")));
        // The record is still untrusted, so even with the default margin and no Untrusted set, the
        // unchanged file is read once more.
        QCOMPARE(FolderScanner::scan(folder, dir.filePath("index.json"), first.records).filesRead, 1);

        FolderScanner::Records trusted = first.records;
        trusted.setTrusted(positionOf(trusted, "fresh.md"), true);
        // Once the record is trusted and the file is unchanged, nothing is read.
        QCOMPARE(FolderScanner::scan(folder, dir.filePath("index.json"), trusted).filesRead, 0);
        // Naming the file in Untrusted outweighs its trusted record and forces one read.
        QCOMPARE(FolderScanner::scan(folder, dir.filePath("index.json"), trusted, FolderScanner::Untrusted{QByteArray("fresh.md")}).filesRead, 1);
    }

    void aLargeFolderGivesWhatAFullReadGives()
    {
        // Enough files for the scan to share the looking among threads.
        QTemporaryDir dir;
        const QString folder = dir.path();
        const int count = 3000;
        for (int i = 0; i < count; ++i)
            writeFile(folder + QStringLiteral("/n%1.md").arg(i), QByteArray("note ") + QByteArray::number(i));
        // A directory, a dangling link and a link to a note all end in .md, yet the scan returns
        // exactly count notes, so none of these three is taken as a note.
        QVERIFY(QDir().mkpath(folder + "/folder.md"));
        QVERIFY(QFile::link(folder + "/nowhere", folder + "/dangling.md"));
        QVERIFY(QFile::link(folder + "/n0.md", folder + "/link.md"));
        const FolderScanner::Result first = FolderScanner::scan(folder, dir.filePath("index.json"));
        QCOMPARE(first.filesRead, count);
        QCOMPARE(first.notes.size(), count);
        FolderScanner::Records trusted = first.records;
        for (qsizetype i = 0; i < trusted.size(); ++i)
            trusted.setTrusted(i, true);

        // Changes spread over the listing: rewritten, removed, replaced by a
        // folder or a link, marked as written by the model, and new files.
        FolderScanner::Untrusted untrusted;
        // Counts only the changes that need a read, namely rewritten, untrusted and new files;
        // removed files and those turned into folders or links add nothing to filesRead.
        int changed = 0;
        // Every seventh file cycles through five changes by (i / 7) % 5: i=0 is rewritten, 7
        // removed, 14 becomes a folder, 21 a link, 28 goes into Untrusted, and 35 is rewritten
        // again.
        for (int i = 0; i < count; i += 7) {
            const QString path = folder + QStringLiteral("/n%1.md").arg(i);
            switch ((i / 7) % 5) {
            case 0:
                writeFile(path, "rewritten " + QByteArray::number(i));
                ++changed;
                break;
            case 1:
                QVERIFY(QFile::remove(path));
                break;
            case 2:
                QVERIFY(QFile::remove(path));
                QVERIFY(QDir().mkpath(path));
                break;
            case 3:
                QVERIFY(QFile::remove(path));
                QVERIFY(QFile::link(folder + "/n1.md", path));
                break;
            case 4:
                untrusted.insert(QFile::encodeName(QStringLiteral("n%1.md").arg(i)));
                ++changed;
                break;
            }
        }
        for (int i = 0; i < 50; ++i) {
            writeFile(folder + QStringLiteral("/new%1.md").arg(i), "new " + QByteArray::number(i));
            ++changed;
        }

        // The incremental scan is checked against a full scan of the same folder made from
        // scratch, which must give the same notes in the same order with the same texts, times and
        // record stamps.
        const FolderScanner::Result again = FolderScanner::scan(folder, dir.filePath("index.json"), trusted, untrusted);
        const FolderScanner::Result full = FolderScanner::scan(folder, dir.filePath("index.json"));
        QVERIFY(again.listed);
        QCOMPARE(again.filesRead, changed);
        QCOMPARE(again.notes.size(), full.notes.size());
        QCOMPARE(again.records.size(), full.records.size());
        for (qsizetype i = 0; i < full.notes.size(); ++i) {
            QCOMPARE(again.notes.at(i).filename, full.notes.at(i).filename);
            QCOMPARE(again.notes.at(i).content, full.notes.at(i).content);
            QCOMPARE(again.notes.at(i).modifiedAt, full.notes.at(i).modifiedAt);
            const QByteArray native = QFile::encodeName(full.notes.at(i).filename);
            QCOMPARE(again.records.stamp(positionOf(again.records, native)),
                     full.records.stamp(positionOf(full.records, native)));
        }
        QCOMPARE(contentOf(again.notes, "n0.md"), QStringLiteral("rewritten 0"));
        // n1.md is untouched. It is also the target of the links made in case 3, which are not
        // notes.
        QCOMPARE(contentOf(again.notes, "n1.md"), QStringLiteral("note 1"));
        // n7.md was removed in case 1, so no note carries its name.
        QCOMPARE(contentOf(again.notes, "n7.md"), QStringLiteral("<none>"));
    }

    // A scan takes the names from the last scan's records while the listing
    // follows them; where it stops following, the names so far move to a
    // block of their own. Either way every record must name its own file.
    void recordsNameTheirFilesWhereverTheListingDiffers_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("at"); // position in the listing: 0 first, -1 last, else the middle
        QTest::newRow("nothing") << "none" << 0;
        QTest::newRow("first removed") << "remove" << 0;
        QTest::newRow("middle removed") << "remove" << 1;
        QTest::newRow("last removed") << "remove" << -1;
        QTest::newRow("first rewritten") << "rewrite" << 0;
        QTest::newRow("one added") << "add" << 0;
    }
    void recordsNameTheirFilesWhereverTheListingDiffers()
    {
        QFETCH(QString, change);
        QFETCH(int, at);
        QTemporaryDir dir;
        const QString folder = dir.path();
        for (int i = 0; i < 40; ++i)
            writeFile(folder + QStringLiteral("/note %1.md").arg(i), QByteArray("text ") + QByteArray::number(i));
        const FolderScanner::Result first = FolderScanner::scan(folder, dir.filePath("index.json"));
        FolderScanner::Records known = first.records;
        for (qsizetype i = 0; i < known.size(); ++i)
            known.setTrusted(i, true);

        // An at of 0 picks the first note, -1 the last, and anything else the index size/2; with
        // 40 notes that is 0, 39 or 20.
        const qsizetype position = at == 0 ? 0 : at < 0 ? first.notes.size() - 1 : first.notes.size() / 2;
        const QString name = first.notes.at(position).filename;
        int read = 0;
        if (change == "remove") {
            QVERIFY(QFile::remove(folder + '/' + name));
        } else if (change == "rewrite") {
            writeFile(folder + '/' + name, "rewritten, and longer");
            // The new text is longer than the old one, so the size differs as well. Only rewrite
            // and add expect one read, and removal expects none.
            read = 1;
        } else if (change == "add") {
            writeFile(folder + "/added.md", "added");
            read = 1;
        }

        const FolderScanner::Result again = FolderScanner::scan(folder, dir.filePath("index.json"), known);
        const FolderScanner::Result full = FolderScanner::scan(folder, dir.filePath("index.json"));
        QCOMPARE(again.filesRead, read);
        QCOMPARE(names(again.notes), names(full.notes));
        // Records and notes run in parallel, so record i must carry the encoded name of note i.
        QCOMPARE(again.records.size(), again.notes.size());
        for (qsizetype i = 0; i < again.notes.size(); ++i) {
            const Note &note = again.notes.at(i);
            QCOMPARE(again.records.name(i), QFile::encodeName(note.filename));
            // The text is checked against the record a full scan made for the same file, looked up
            // by name rather than by position.
            QCOMPARE(note.content, full.records.note(positionOf(full.records, QFile::encodeName(note.filename))).content);
        }
        // The records just made serve the next scan as well.
        FolderScanner::Records next = again.records;
        for (qsizetype i = 0; i < next.size(); ++i)
            next.setTrusted(i, true);
        const FolderScanner::Result third = FolderScanner::scan(folder, dir.filePath("index.json"), next);
        QCOMPARE(third.filesRead, 0);
        QCOMPARE(names(third.notes), names(full.notes));
        for (qsizetype i = 0; i < third.notes.size(); ++i)
            QCOMPARE(third.records.name(i), QFile::encodeName(third.notes.at(i).filename));
    }

    void aFileReadAgainKeepsItsName()
    {
        // A file reused, changed outside or written by the caller comes back
        // under its own name, whatever its letters.
        QTemporaryDir dir;
        const QString folder = dir.path();
        // The last name is given as escaped UTF-8 bytes, so that names on disk and names passed as
        // bytes in Untrusted go through QFile::encodeName alike.
        for (const char *name : {"kept.md", "outside.md", "mine.md", "\xC3\xA9t\xC3\xA9.md"})
            writeFile(folder + '/' + QString::fromUtf8(name), "text");
        const FolderScanner::Result first = FolderScanner::scan(folder, dir.filePath("index.json"));
        FolderScanner::Records known = first.records;
        for (qsizetype i = 0; i < known.size(); ++i)
            known.setTrusted(i, true);
        writeFile(folder + "/outside.md", "changed outside");
        writeFile(folder + "/mine.md", "written by the caller");
        // Untrusted holds native byte names, mine.md and the escaped one. outside.md is read
        // because its bytes changed, and kept.md is reused, which gives three reads.
        const FolderScanner::Result again = FolderScanner::scan(folder, dir.filePath("index.json"), known,
                                                                {"mine.md", QByteArray("\xC3\xA9t\xC3\xA9.md")});
        QCOMPARE(again.filesRead, 3);
        QStringList sorted = names(again.notes);
        sorted.sort();
        QCOMPARE(sorted, QStringList({"kept.md", "mine.md", "outside.md", QString::fromUtf8("\xC3\xA9t\xC3\xA9.md")}));
        QCOMPARE(contentOf(again.notes, "mine.md"), QStringLiteral("written by the caller"));
        QCOMPARE(contentOf(again.notes, "outside.md"), QStringLiteral("changed outside"));
        QCOMPARE(contentOf(again.notes, "kept.md"), QStringLiteral("text"));
    }

    void identifiersOfFilesReadComeFromTheIndex()
    {
        QTemporaryDir dir;
        const QUuid id = QUuid::createUuid();
        // The index file is written before the scan and maps id to a.md. The scan reads a.md,
        // takes its identifier from that entry, and indexOrder lists the ids from the index.
        writeFile(dir.filePath("index.json"), NoteIndexEntry::encode({{id, "a.md"}}));
        writeFile(dir.path() + "/a.md", "a");
        const FolderScanner::Result scan = FolderScanner::scan(dir.path(), dir.filePath("index.json"));
        QCOMPARE(scan.notes.size(), 1);
        QCOMPARE(scan.notes.first().id, id);
        QCOMPARE(scan.indexOrder, QList<QUuid>{id});
    }

    void unlistableFolderIsNotEmpty()
    {
        QTemporaryDir dir;
        // A missing folder gives listed false and no notes, so a caller can tell a failed listing
        // from an empty folder.
        const FolderScanner::Result scan = FolderScanner::scan(dir.filePath("missing"), dir.filePath("index.json"));
        QVERIFY(!scan.listed);
        QVERIFY(scan.notes.isEmpty());
    }
};

// Runs the slots without a GUI application. The moc include supplies the Q_OBJECT code for a class
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFolderScanner)
#include "tst_folderscanner.moc"
