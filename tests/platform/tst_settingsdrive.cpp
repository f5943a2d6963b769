#include "support/FakeMounts.h"

#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

// The settings file is never written through the mount point that a drive
// (here: the one the configuration folder is on) leaves behind when it goes
// away. FakeMounts tells the mounts; it is installed before the settings
// are first read, as the system's lookup is in the application.
class TestSettingsDrive : public QObject
{
    Q_OBJECT
private slots:
    void notWrittenWhileTheDriveIsAway();

private:
    FakeMounts m_mounts;
};

void TestSettingsDrive::notWrittenWhileTheDriveIsAway()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString file = config + QStringLiteral("/Vellomar/Vellomar.ini");
    m_mounts.mount(config, 40, 40);
    Settings &settings = Settings::shared();
    settings.setString(QStringLiteral("mainWindowFrame"), QStringLiteral("before"));
    settings.sync();
    QVERIFY(QFile::exists(file));

    m_mounts.unmount(config);
    settings.setString(QStringLiteral("mainWindowFrame"), QStringLiteral("while away"));
    settings.setBoolean(QStringLiteral("sidebarVisible"), true);
    settings.remove(QStringLiteral("gone"));
    QCOMPARE(settings.string(QStringLiteral("mainWindowFrame")), QStringLiteral("while away"));
    QCOMPARE(settings.optionalBoolean(QStringLiteral("sidebarVisible")), std::optional<bool>(true));
    settings.sync(); // as the application does on its way out
    QCoreApplication::processEvents();
    QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // Back under another number, with the file: what was set meanwhile is
    // written there.
    m_mounts.mount(config, 41, 41);
    settings.sync();
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    QVERIFY2(text.contains("mainWindowFrame=while away"), text.constData());
    QVERIFY2(text.contains("sidebarVisible=true"), text.constData());
}

QTEST_GUILESS_MAIN(TestSettingsDrive)
#include "tst_settingsdrive.moc"
