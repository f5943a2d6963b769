/*
 * Tests that the folder watcher emits changed for each way a file in its folder can change, and
 * that it stops watching once the folder itself is gone. Each case writes a.md, builds the
 * watcher, attaches a spy and makes exactly one change, so the spy can only see that change. The
 * spy waits at most five seconds for the signal.
 */
#include "notes/sync/FolderWatcher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/time.h>
#include <unistd.h>

namespace {
// A QVERIFY failure inside this void helper returns from the helper only; the calling test goes on
// and fails later on its own checks.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

class TestFolderWatcher : public QObject
{
    Q_OBJECT
private slots:
    void watcherSeesEveryKindOfChange_data();
    void watcherSeesEveryKindOfChange();
    void watcherStopsWhenFolderIsRemoved();
};

// The kind string is both the row name and the value the test branches on, so it must match the
// literals compared against below exactly.
void TestFolderWatcher::watcherSeesEveryKindOfChange_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"create", "in place", "replace by rename", "rename", "delete", "touch"})
        QTest::newRow(kind) << QString(kind);
}

void TestFolderWatcher::watcherSeesEveryKindOfChange()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    put(dir.filePath("a.md"), "a");
    FolderWatcher watcher(dir.path());
    QVERIFY(watcher.isWatching());
    // The spy is attached after a.md was written and the watcher started, so the setup write is
    // not counted.
    QSignalSpy changed(&watcher, &FolderWatcher::changed);
    // Encoded path for the raw system calls. In the last branch, for "touch", utimes with nullptr
    // sets both times to now without changing the content.
    const QByteArray a = QFile::encodeName(dir.filePath("a.md"));
    if (kind == "create")
        put(dir.filePath("b.md"), "b");
    else if (kind == "in place")
        put(dir.filePath("a.md"), "a, changed");
    else if (kind == "replace by rename") {
        // The replacement is written in the parent of the watched folder, so only the rename that
        // replaces a.md lands inside the watched folder.
        put(dir.path() + "/../replacement", "a, replaced");
        QVERIFY(::rename(QFile::encodeName(dir.path() + "/../replacement").constData(), a.constData()) == 0);
    } else if (kind == "rename")
        QVERIFY(QFile::rename(dir.filePath("a.md"), dir.filePath("c.md")));
    else if (kind == "delete")
        QVERIFY(QFile::remove(dir.filePath("a.md")));
    else
        QVERIFY(::utimes(a.constData(), nullptr) == 0);
    QVERIFY(changed.wait(5000));
}

void TestFolderWatcher::watcherStopsWhenFolderIsRemoved()
{
    QTemporaryDir parent;
    const QString folder = parent.filePath("notes");
    QVERIFY(QDir().mkpath(folder));
    FolderWatcher watcher(folder);
    QSignalSpy changed(&watcher, &FolderWatcher::changed);
    // Removing the watched folder must itself produce a changed signal. The watcher may stop only
    // afterwards, so QTRY_VERIFY polls for that.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(changed.wait(5000));
    QTRY_VERIFY(!watcher.isWatching());
    // A watcher on a path that never existed reports that it is not watching.
    QVERIFY(!FolderWatcher(parent.filePath("never")).isWatching());
}

QTEST_GUILESS_MAIN(TestFolderWatcher)
#include "tst_folderwatcher.moc"
