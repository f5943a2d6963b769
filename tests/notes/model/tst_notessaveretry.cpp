#include "support/FakeMounts.h"
#include "support/FolderFault.h"
#include "support/NotesFixture.h"

#include <QGuiApplication>
#include <QSignalSpy>

Q_DECLARE_METATYPE(FolderFault::Kind)

namespace {

// Short waits, so that a test sees several retries without waiting seconds.
constexpr NotesManager::SaveRetryDelays quickRetry{40, 160, 0};
// Waits no test outlasts: only something else than the wait retries.
constexpr int never = 3600 * 1000;

void faultTable()
{
    QTest::addColumn<FolderFault::Kind>("fault");
    for (FolderFault::Kind kind :
         {FolderFault::Kind::Removed, FolderFault::Kind::ReadOnly, FolderFault::Kind::ReplacedByFile})
        QTest::newRow(qPrintable(FolderFault::name(kind))) << kind;
}

// A model on `f` with one note, a.md, open; `retry` as given.
std::unique_ptr<NotesManager> openA(NotesFixture &f, NotesManager::SaveRetryDelays retry)
{
    f.write("a.md", "a");
    return std::make_unique<NotesManager>(*f.storage, nullptr, NotesManager::defaultRenamesPerAdoptionStep, retry);
}

// Types `text` into the open note and lets its save fail. The texts begin
// with the line "a", so the file keeps its name a.md.
bool typeWhileFailing(NotesManager &m, const QString &text)
{
    m.updateContent(text);
    return QTest::qWaitFor([&] { return !m.saveFailures().isEmpty(); }, 20000);
}

} // namespace

// A save that failed is tried again until it lands, though nothing more is
// typed: on a wait that grows from a few seconds to half a minute, at once
// when something happens in the notes folder, and when the application is
// activated.
class TestNotesSaveRetry : public QObject
{
    Q_OBJECT
private slots:
    void failedSaveLandsOnceTheFolderIsBack_data() { faultTable(); }
    void failedSaveLandsOnceTheFolderIsBack();
    void retryWaitGrowsAndStartsShortAgain();
    void folderEventRetriesAtOnce_data() { faultTable(); }
    void folderEventRetriesAtOnce();
    void activationRetriesAtOnce();
    void noteThatLeftTheListIsNotRetried();
    void driveThatComesBackGetsTheText_data();
    void driveThatComesBackGetsTheText();
};

void TestNotesSaveRetry::failedSaveLandsOnceTheFolderIsBack()
{
    QFETCH(FolderFault::Kind, fault);
    NotesFixture f;
    auto m = openA(f, {quickRetry.firstMs, quickRetry.longestMs, never});
    FolderFault broken(f.folder(), fault);
    QVERIFY(broken.applied());
    const QString text = QStringLiteral("a\n38 characters typed while it was away");
    QVERIFY(typeWhileFailing(*m, text));
    QSignalSpy failures(m.get(), &NotesManager::saveFailuresChanged);

    broken.undo(); // and nothing more is typed
    QTRY_COMPARE_WITH_TIMEOUT(f.read("a.md"), text.toUtf8(), 10000);
    QVERIFY(m->saveFailures().isEmpty()); // the message bar goes
    QVERIFY(failures.count() >= 1);
    QVERIFY(m->dirtyIDs().isEmpty());
    QVERIFY(!modelWait(*m, "saveRetry")->isActive());
}

void TestNotesSaveRetry::retryWaitGrowsAndStartsShortAgain()
{
    NotesFixture f;
    auto m = openA(f, {quickRetry.firstMs, quickRetry.longestMs, never});
    QTimer *retry = modelWait(*m, "saveRetry");
    FolderFault broken(f.folder(), FolderFault::Kind::ReadOnly);
    QVERIFY(broken.applied());
    QVERIFY(typeWhileFailing(*m, QStringLiteral("still away")));
    QVERIFY(retry->isActive());

    // Each retry that fails doubles the wait, up to the longest.
    QSignalSpy fired(retry, &QTimer::timeout);
    QList<int> waits{retry->interval()};
    while (waits.size() < 5) {
        QVERIFY(fired.wait(20000));
        waits.append(retry->interval());
    }
    QCOMPARE(waits, (QList<int>{40, 80, 160, 160, 160}));
    QVERIFY(!m->saveFailures().isEmpty());

    // Landed: the next failure waits the short time again.
    broken.undo();
    QTRY_VERIFY_WITH_TIMEOUT(m->saveFailures().isEmpty(), 20000);
    QVERIFY(!retry->isActive());
    FolderFault again(f.folder(), FolderFault::Kind::ReadOnly);
    QVERIFY(typeWhileFailing(*m, QStringLiteral("away again")));
    QCOMPARE(retry->interval(), quickRetry.firstMs);
    QVERIFY(retry->isActive());
}

void TestNotesSaveRetry::folderEventRetriesAtOnce()
{
    QFETCH(FolderFault::Kind, fault);
    NotesFixture f;
    auto m = openA(f, {never, never, 0});
    QVERIFY(m->isWatchingFolder());
    FolderFault broken(f.folder(), fault);
    QVERIFY(broken.applied());
    QVERIFY(typeWhileFailing(*m, QStringLiteral("a\ntyped while away")));

    broken.undo(); // moved back, or made writable again: the watcher sees it
    QTRY_COMPARE_WITH_TIMEOUT(f.read("a.md"), QByteArray("a\ntyped while away"), 10000);
    QVERIFY(m->saveFailures().isEmpty());
}

void TestNotesSaveRetry::activationRetriesAtOnce()
{
    NotesFixture f;
    auto m = openA(f, {never, never, never});
    FolderFault broken(f.folder(), FolderFault::Kind::ReadOnly);
    QVERIFY(broken.applied());
    QVERIFY(typeWhileFailing(*m, QStringLiteral("a\ntyped while read-only")));
    broken.undo();
    QVERIFY(settle(*m)); // the folder's own events retry nothing: a write failed just now
    QCOMPARE(f.read("a.md"), QByteArray("a"));

    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(f.read("a.md"), QByteArray("a\ntyped while read-only"));
    QVERIFY(m->saveFailures().isEmpty());
}

void TestNotesSaveRetry::noteThatLeftTheListIsNotRetried()
{
    NotesFixture f;
    f.write("b.md", "b");
    auto m = openA(f, quickRetry);
    m->select(*noteNamed(*m, "a.md"));
    FolderFault broken(f.folder(), FolderFault::Kind::Removed);
    QVERIFY(broken.applied());
    QVERIFY(typeWhileFailing(*m, QStringLiteral("a, thrown away")));
    m->trashNote(*m->currentNote()); // no file to move while the folder is away
    QVERIFY(!noteNamed(*m, "a.md"));
    QVERIFY(m->saveFailures().isEmpty());
    QVERIFY(!modelWait(*m, "saveRetry")->isActive());

    broken.undo();
    QVERIFY(settle(*m));
    QCOMPARE(f.read("a.md"), QByteArray("a"));
}

void TestNotesSaveRetry::driveThatComesBackGetsTheText_data()
{
    QTest::addColumn<bool>("bindMount");
    QTest::newRow("drive back under a new number") << false;
    QTest::newRow("bind mount on the same device, made again") << true;
}

void TestNotesSaveRetry::driveThatComesBackGetsTheText()
{
    // The notes folder and the index are on a drive; FakeMounts tells the
    // mounts, so this runs where nothing can be mounted.
    QFETCH(bool, bindMount);
    FakeMounts mounts;
    NotesFixture f;
    const QString drive = f.base.path();
    mounts.mount(drive, 50, bindMount ? FakeMounts::rootDevice : 50);
    auto m = openA(f, {quickRetry.firstMs, quickRetry.longestMs, never});

    mounts.unmount(drive);
    QVERIFY(typeWhileFailing(*m, QStringLiteral("a\ntyped while the drive was away")));
    QVERIFY2(m->saveFailures().first().informativeText.contains(QStringLiteral("no longer on the drive")),
             qPrintable(m->saveFailures().first().informativeText));
    QVERIFY(QDir(drive).isEmpty()); // nothing at the mount point left behind

    mounts.mount(drive, 51, bindMount ? FakeMounts::rootDevice : 51); // and nothing more is typed
    QTRY_COMPARE_WITH_TIMEOUT(f.read("a.md"), QByteArray("a\ntyped while the drive was away"), 10000);
    QVERIFY(m->saveFailures().isEmpty());
}

QTEST_MAIN(TestNotesSaveRetry)
#include "tst_notessaveretry.moc"
