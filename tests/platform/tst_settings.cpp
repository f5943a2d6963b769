/*
 * Tests Settings::shared over a store kept under the runner's temporary home. Typed readers return
 * the given default for absent keys or text of the wrong type, and real settings are read through
 * their RealSetting range. Values persist to an INI file, and changes are signalled only when a
 * value really changes. The shared instance persists across test functions, so each test removes
 * the keys it writes.
 */
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void isolatedFromTheRealUser()
    {
        // The runner gives every test program a temporary home.
        QVERIFY(QDir::homePath().contains(QStringLiteral("vellomar-test.")));
        // Writable config paths lying under the temporary home keep the tests from touching real
        // settings.
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(QDir::homePath()));
    }

    void defaultsWhenAbsent()
    {
        Settings &s = Settings::shared();
        // With nothing stored, each reader returns the default it was passed.
        QCOMPARE(s.string(SettingsKeys::fontName, SettingsDefaults::fontName), QStringLiteral("New York"));
        QCOMPARE(s.real(SettingsKeys::fontSize, SettingsDefaults::fontSize), 17.0);
        QCOMPARE(s.boolean(SettingsKeys::markdownRendering, true), true);
        QVERIFY(!s.optionalBoolean(SettingsKeys::didAdoptReadableNames).has_value());
        QVERIFY(!s.optionalString(SettingsKeys::notesFolderPath).has_value());
    }

    void typedReadsRejectOtherTypes_data()
    {
        // The value is stored as text. real parses it only when it is finite and fits a double,
        // and otherwise gives 17. boolean accepts "true" and "false", and otherwise gives true.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("real");
        QTest::addColumn<bool>("boolean");
        QTest::newRow("number text") << "21.5" << 21.5 << true;
        QTest::newRow("true text") << "true" << 17.0 << true;
        QTest::newRow("false text") << "false" << 17.0 << false;
        QTest::newRow("junk") << "abc" << 17.0 << true;
        QTest::newRow("not a number") << "nan" << 17.0 << true;
        QTest::newRow("infinity") << "inf" << 17.0 << true;
        QTest::newRow("minus infinity") << "-inf" << 17.0 << true;
        QTest::newRow("too large for a double") << "1e999" << 17.0 << true;
    }
    void typedReadsRejectOtherTypes()
    {
        QFETCH(QString, stored);
        QFETCH(double, real);
        QFETCH(bool, boolean);
        Settings &s = Settings::shared();
        s.setString(QStringLiteral("probe"), stored);
        QCOMPARE(s.real(QStringLiteral("probe"), 17.0), real);
        QCOMPARE(s.boolean(QStringLiteral("probe"), true), boolean);
        s.remove(QStringLiteral("probe"));
    }

    // Every real setting is read through its range: what no control could
    // have written (not a number, an infinity, a value out of range) reads
    // as the setting's default, whichever reader asks.
    void realSettingsReadInRange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("read");
        // Each entry pairs a setting with its bounds. Both bounds are inclusive: the bounds
        // themselves read back unchanged, while low minus 0.5 reads as the fallback.
        const struct {
            const RealSetting &setting;
            double low, high;
        } settings[] = {{RealSettings::fontSize, 11, 28},
                        {RealSettings::glassTransparency, 0, 1},
                        {RealSettings::backdropBlur, 0, 1e300}};
        for (const auto &[setting, low, high] : settings) {
            const QByteArray key = setting.key.toUtf8();
            QTest::addRow("%s nan", key.constData()) << setting.key << "nan" << setting.fallback;
            QTest::addRow("%s inf", key.constData()) << setting.key << "inf" << setting.fallback;
            QTest::addRow("%s -inf", key.constData()) << setting.key << "-inf" << setting.fallback;
            QTest::addRow("%s below range", key.constData()) << setting.key << QString::number(low - 0.5) << setting.fallback;
            QTest::addRow("%s lowest", key.constData()) << setting.key << QString::number(low) << low;
            QTest::addRow("%s highest", key.constData()) << setting.key << QString::number(high) << high;
        }
        // Only two settings get rows above their range. Their fallbacks, 17 and 0.5, are written
        // out here rather than taken from the setting.
        QTest::newRow("fontSize above range") << SettingsKeys::fontSize << "28.5" << 17.0;
        QTest::newRow("fontSize in range") << SettingsKeys::fontSize << "17.9" << 17.9;
        QTest::newRow("glassTransparency above range") << SettingsKeys::glassTransparency << "1.01" << 0.5;
    }
    void realSettingsReadInRange()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(double, read);
        const RealSetting *setting = nullptr;
        // The row's key selects one of the three settings; QVERIFY fails a row whose key matches
        // none of them.
        for (const RealSetting *s : {&RealSettings::fontSize, &RealSettings::glassTransparency, &RealSettings::backdropBlur})
            if (s->key == key)
                setting = s;
        QVERIFY(setting);
        Settings &s = Settings::shared();
        s.setString(key, stored);
        QCOMPARE(s.real(*setting), read);
        // A number stored as a number takes the same road.
        bool isNumber = false;
        const double number = stored.toDouble(&isNumber);
        if (isNumber) {
            s.setReal(key, number);
            QCOMPARE(s.real(*setting), read);
        }
        s.remove(key);
        // After removal the range reader returns the setting's fallback.
        QCOMPARE(s.real(*setting), setting->fallback);
    }

    void valuesSurviveTheFileBackend()
    {
        // A second store on the same file reads what the first wrote as text.
        Settings &s = Settings::shared();
        s.setReal(SettingsKeys::fontSize, 19.5);
        s.setBoolean(SettingsKeys::sidebarVisible, true);
        s.sync();
        // A second QSettings with the same format, scope and names opens the same INI file, which
        // must lie under XDG_CONFIG_HOME.
        QSettings raw(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vellomar"), QStringLiteral("Vellomar"));
        QVERIFY(QFile::exists(raw.fileName()));
        QVERIFY(raw.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Vellomar/")));
        // Reading through the raw store shows the value was written to the file, not just held in
        // memory.
        QCOMPARE(raw.value(SettingsKeys::fontSize).toDouble(), 19.5);
        s.remove(SettingsKeys::fontSize);
        s.remove(SettingsKeys::sidebarVisible);
    }

    void changeSignalOnlyOnChange()
    {
        Settings &s = Settings::shared();
        // The spy counts every changed emission, while observe calls its callback only for
        // fontName changes, tied to the lifetime of context.
        QSignalSpy spy(&s, &Settings::changed);
        int observed = 0;
        QObject context;
        s.observe(SettingsKeys::fontName, &context, [&] { ++observed; });
        s.setString(SettingsKeys::fontName, QStringLiteral("Georgia"));
        s.setString(SettingsKeys::fontName, QStringLiteral("Georgia"));
        // Setting "Georgia" twice emits once, and the fontSize write emits once more. That gives
        // the spy 2 while the fontName observer stays at 1.
        s.setString(SettingsKeys::fontSize, QStringLiteral("x"));
        QCOMPARE(observed, 1);
        QCOMPARE(spy.count(), 2);
        // Removing a stored key counts as a change, so the observer runs a second time.
        s.remove(SettingsKeys::fontName);
        QCOMPARE(observed, 2);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
