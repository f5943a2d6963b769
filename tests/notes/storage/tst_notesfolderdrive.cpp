#include "support/FakeMounts.h"
#include "support/NotesFixture.h"

#include <QDir>

// Whether the notes folder and the index's folder may be written, told by
// the mount and device their paths lead to (FakeMounts tells the story, so
// this runs where nothing can be mounted): the mount point left behind by a
// drive that went away, or by a bind mount undone on the same device, is
// never written; the drive back under a new number is, once it shows this
// folder's notes.
class TestNotesFolderDrive : public QObject
{
    Q_OBJECT
public:
    enum class Story {
        Unchanged,
        DriveUnplugged,
        BindMountUndone,
        BackUnderANewNumber,
        AnotherDriveThere,
        FolderRemovedFromItsDrive,
    };
    Q_ENUM(Story)

private slots:
    void notesFolderWrites_data();
    void notesFolderWrites();
    void aDriveBackIsRememberedThere();
    void indexFolderOnADriveThatWentAway();
};

void TestNotesFolderDrive::notesFolderWrites_data()
{
    QTest::addColumn<Story>("story");
    QTest::addColumn<bool>("refused");
    QTest::newRow("nothing happened") << Story::Unchanged << false;
    QTest::newRow("drive unplugged: its empty mount point") << Story::DriveUnplugged << true;
    QTest::newRow("bind mount undone: same device, another mount") << Story::BindMountUndone << true;
    QTest::newRow("drive back under a new number, with its notes") << Story::BackUnderANewNumber << false;
    QTest::newRow("another drive at the path, without these notes") << Story::AnotherDriveThere << true;
    QTest::newRow("folder removed from its own drive") << Story::FolderRemovedFromItsDrive << false;
}

void TestNotesFolderDrive::notesFolderWrites()
{
    QFETCH(Story, story);
    QFETCH(bool, refused);
    FakeMounts mounts;
    NotesFixture f;
    // The drive holds the notes folder (and the index beside it). A bind
    // mount shares the device of the folder below it.
    const QString drive = f.base.path();
    const quint64 device = story == Story::BindMountUndone ? FakeMounts::rootDevice : 50;
    mounts.mount(drive, 50, device);
    f.write("a.md", "a");
    f.write("b.md", "b");
    FileStorageService &storage = *f.storage;
    QVERIFY(storage.writeIndex({Note{QUuid::createUuid(), QStringLiteral("a"), {}, {}, QStringLiteral("a.md")},
                                Note{QUuid::createUuid(), QStringLiteral("b"), {}, {}, QStringLiteral("b.md")}}));
    storage.rememberFolderDevices();
    QVERIFY(!storage.notesFolderMovedAway());

    switch (story) {
    case Story::Unchanged:
        break;
    case Story::DriveUnplugged:
    case Story::BindMountUndone:
        mounts.unmount(drive);
        break;
    case Story::BackUnderANewNumber:
        mounts.unmount(drive);
        QVERIFY(storage.notesFolderMovedAway());
        mounts.mount(drive, 61, 61);
        break;
    case Story::AnotherDriveThere:
        mounts.unmount(drive);
        QVERIFY(QDir(drive + QStringLiteral(".unmounted")).removeRecursively());
        mounts.mount(drive, 70, 70);
        break;
    case Story::FolderRemovedFromItsDrive:
        QVERIFY(QDir(f.folder()).removeRecursively());
        break;
    }

    const std::optional<QString> away = storage.notesFolderMovedAway();
    QCOMPARE(away.has_value(), refused);
    if (refused)
        QVERIFY2(away->contains(QStringLiteral("no longer on the drive")), qPrintable(*away));
    // The rename and the move refuse along with the save.
    const bool moved = storage.moveFile(QStringLiteral("a.md"), QStringLiteral("c.md"));
    QCOMPARE(moved, story == Story::Unchanged || story == Story::BackUnderANewNumber);
}

void TestNotesFolderDrive::aDriveBackIsRememberedThere()
{
    FakeMounts mounts;
    NotesFixture f;
    mounts.mount(f.folder(), 50, 50);
    f.write("a.md", "a");
    QVERIFY(f.storage->writeIndex({Note{QUuid::createUuid(), QStringLiteral("a"), {}, {}, QStringLiteral("a.md")}}));
    f.storage->rememberFolderDevices();

    mounts.unmount(f.folder());
    mounts.mount(f.folder(), 51, 51);
    QVERIFY(!f.storage->notesFolderMovedAway());
    // From now on the new number is the drive's: unplugged again, it is
    // missed again, and the mount point left is not written.
    mounts.unmount(f.folder());
    QVERIFY(f.storage->notesFolderMovedAway());
    QVERIFY(QDir(f.folder()).isEmpty());
}

void TestNotesFolderDrive::indexFolderOnADriveThatWentAway()
{
    // The index lives beside the notes folder, on the same drive.
    FakeMounts mounts;
    NotesFixture f;
    const QString drive = QFileInfo(f.indexPath()).absolutePath();
    mounts.mount(drive, 80, 80);
    const QList<Note> notes{Note{QUuid::createUuid(), QStringLiteral("a"), {}, {}, QStringLiteral("a.md")}};
    QVERIFY(f.storage->writeIndex(notes));
    f.storage->rememberFolderDevices();

    mounts.unmount(drive);
    QVERIFY(!f.storage->indexFolderInPlace());
    QVERIFY(!f.storage->writeIndex(notes));
    QVERIFY(QDir(drive).isEmpty()); // nothing at the mount point left behind

    mounts.mount(drive, 81, 81); // back under a new number, index and all
    QVERIFY(f.storage->indexFolderInPlace());
    QVERIFY(f.storage->writeIndex(notes, true));
    QCOMPARE(f.indexFiles(), QStringList{QStringLiteral("a.md")});
}

QTEST_GUILESS_MAIN(TestNotesFolderDrive)
#include "tst_notesfolderdrive.moc"
