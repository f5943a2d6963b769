/*
 * Checks the system lookup that tells which mount and device a path lies on. Each test asks
 * placeOf for a folder and then for paths inside it, and compares the places it gets back. A path
 * that does not exist yet is answered by its nearest existing folder. A bind mount over a folder
 * must report the same device but a different mount. The bind test needs the right to mount, and
 * it is skipped without it.
 */
#include "platform/SystemMountLookup.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

// The system's answer to "which mount and device is this path on".
class TestSystemMountLookup : public QObject
{
    Q_OBJECT
private slots:
    void missingPathIsAnsweredByItsNearestFolder();
    void bindMountIsAnotherMountOfTheSameDevice();
};

void TestSystemMountLookup::missingPathIsAnsweredByItsNearestFolder()
{
    QTemporaryDir dir;
    const SystemMountLookup lookup;
    const std::optional<MountLookup::Place> folder = lookup.placeOf(dir.path());
    QVERIFY(folder);
    QCOMPARE(folder->existing, dir.path());
    // None of not/yet/made.md exists, so the lookup walks up to dir itself and answers with the
    // same mount.
    const std::optional<MountLookup::Place> missing = lookup.placeOf(dir.filePath(QStringLiteral("not/yet/made.md")));
    QVERIFY(missing);
    QCOMPARE(missing->existing, dir.path());
    QVERIFY(missing->sameMountAs(*folder));
    // An empty path has no nearest folder, so there is no place to return.
    QVERIFY(!lookup.placeOf(QString()));
}

void TestSystemMountLookup::bindMountIsAnotherMountOfTheSameDevice()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(source) && QDir().mkpath(target));
    const SystemMountLookup lookup;
    // Taken before the mount, so it describes the plain folder that the bind is compared with.
    const MountLookup::Place before = *lookup.placeOf(target);
    const QByteArray t = QFile::encodeName(target);
    if (::mount(QFile::encodeName(source).constData(), t.constData(), nullptr, MS_BIND, nullptr) != 0)
        QSKIP("mounting a file system needs privileges this run does not have");
    bool bound = true;
    // The guard undoes the mount if a check below fails and returns early. bound is cleared once
    // the test unmounts it itself, so it is not unmounted twice.
    auto unbind = qScopeGuard([&] {
        if (bound)
            ::umount2(t.constData(), MNT_DETACH);
    });
    // new.md is not there, so the answer comes from target, which is now the root of the bind
    // mount.
    const MountLookup::Place bind = *lookup.placeOf(target + QStringLiteral("/new.md"));
    QCOMPARE(bind.existing, target);
    QCOMPARE(bind.device, before.device);
    QVERIFY(bind.mountID && before.mountID);
    // The same device with a different mount ID is what marks the bind mount as a mount of its
    // own.
    QVERIFY(*bind.mountID != *before.mountID);
    QVERIFY(!bind.sameMountAs(before));

    QVERIFY(::umount2(t.constData(), MNT_DETACH) == 0);
    bound = false;
    QVERIFY(lookup.placeOf(target)->sameMountAs(before));
}

QTEST_GUILESS_MAIN(TestSystemMountLookup)
#include "tst_systemmountlookup.moc"
