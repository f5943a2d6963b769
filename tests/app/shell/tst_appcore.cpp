/*
 * Tests the application's rules that need no widgets: parsing stored appearance modes, choosing
 * the backdrop's tint and blur, the one-time move of notes and models out of an old folder under
 * home, building the feedback mail address and running the Help actions, and ordering and parsing
 * the update feed. Before every test, init clears the migration flag and deletes the .var folder
 * under home and the application folder, because migration tests write there. Help tests swap in a
 * recording desktop or a scripted opener and read alerts from ScriptedDialogs.
 */
#include "app/settings/AppearanceMode.h"
#include "app/shell/BackdropStyle.h"
#include "app/shell/ContainerMigration.h"
#include "app/shell/HelpCommands.h"
#include "app/update/UpdateFeed.h"
#include "platform/Paths.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedDialogs.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "support/OpenerScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTest>
#include <QUrlQuery>

#include <cmath>
#include <limits>

// Registers the scheme enum so it can be used as a column of test data.
Q_DECLARE_METATYPE(AppearanceMode::ColorScheme)

class TestAppCore : public QObject
{
    Q_OBJECT

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        // Creates the parent folders first so a file can be written deep inside a fresh tree.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // An absent or unreadable file reads as "<missing>", so a failed comparison shows that
        // case plainly.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The old location, resolved under the home folder.
    static QString oldFolder() { return QDir::home().filePath(ContainerMigration::oldFolderRelativePath()); }

private slots:
    void init()
    {
        // Every migration case starts from a clean home.
        Settings::shared().remove(SettingsKeys::didMigrateContainer);
        QDir(QDir::home().filePath(QStringLiteral(".var"))).removeRecursively();
        QDir(Paths::applicationFolder()).removeRecursively();
    }

    // AppearanceMode

    void appearanceModeFromText_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("title");
        QTest::addColumn<AppearanceMode::ColorScheme>("scheme");
        using S = AppearanceMode::ColorScheme;
        // "system" has the title Auto and no colour scheme of its own.
        QTest::newRow("system") << "system" << true << "Auto" << S::None;
        QTest::newRow("light") << "light" << true << "Light" << S::Light;
        QTest::newRow("dark") << "dark" << true << "Dark" << S::Dark;
        // Only exact lower-case raw values parse. Any other text, even a title such as "Auto", is
        // not a mode and maps to the light scheme.
        QTest::newRow("capitalised") << "Dark" << false << "" << S::Light;
        QTest::newRow("upper case") << "SYSTEM" << false << "" << S::Light;
        QTest::newRow("padded") << " dark" << false << "" << S::Light;
        QTest::newRow("title text") << "Auto" << false << "" << S::Light;
        QTest::newRow("empty") << "" << false << "" << S::Light;
    }

    void appearanceModeFromText()
    {
        QFETCH(QString, raw);
        QFETCH(bool, valid);
        QFETCH(QString, title);
        QFETCH(AppearanceMode::ColorScheme, scheme);
        const auto mode = AppearanceMode::fromRawValue(raw);
        QCOMPARE(mode.has_value(), valid);
        if (mode) {
            // A parsed mode gives back the same raw text, both as its raw value and as its id.
            QCOMPARE(mode->rawValue(), raw);
            QCOMPARE(mode->id(), raw);
            QCOMPARE(mode->title(), title);
        }
        QCOMPARE(AppearanceMode::colorScheme(raw), scheme);
    }

    void appearanceModeCasesInOrder()
    {
        QStringList raws;
        for (AppearanceMode mode : AppearanceMode::allCases())
            raws << mode.rawValue();
        QCOMPARE(raws, (QStringList{"system", "light", "dark"}));
        // Equality follows the kind, and a mode hashes the same as its raw text.
        QVERIFY(AppearanceMode(AppearanceMode::Kind::Dark) == *AppearanceMode::fromRawValue("dark"));
        QVERIFY(!(AppearanceMode(AppearanceMode::Kind::Dark) == AppearanceMode(AppearanceMode::Kind::Light)));
        QCOMPARE(qHash(AppearanceMode(AppearanceMode::Kind::Light)), qHash(QStringLiteral("light")));
    }

    // Backdrop rules

    void backdropStyle_data()
    {
        QTest::addColumn<double>("transparency");
        QTest::addColumn<double>("blur");
        QTest::addColumn<bool>("glass");
        QTest::addColumn<bool>("desktopBlurs");
        QTest::addColumn<double>("readableTint");
        QTest::addColumn<double>("tint");
        QTest::addColumn<bool>("blurBehind");
        QTest::addColumn<bool>("opaqueBase");
        // The rows fit tint = 0.7 × (1 − clamped transparency): 0.5 gives 0.35, 1 gives 0, and 0
        // gives 0.7.
        QTest::newRow("defaults") << 0.5 << 20.0 << true << true << 0.0 << 0.35 << true << false;
        QTest::newRow("fully transparent: no tint") << 1.0 << 20.0 << true << true << 0.0 << 0.0 << true << false;
        QTest::newRow("opaque glass") << 0.0 << 20.0 << false << true << 0.0 << 0.7 << true << false;
        // Nothing blurs what shows through: opaque.
        QTest::newRow("blur 0 removes the blur") << 0.5 << 0.0 << true << true << 0.0 << 0.35 << false << true;
        // Any blur of zero or less turns blur off and asks for an opaque base.
        QTest::newRow("negative blur") << 0.5 << -3.0 << true << true << 0.0 << 0.35 << false << true;
        // Without desktop blur, the readable tint of 0.9 is ignored and the tint stays at 0.35.
        QTest::newRow("desktop does not blur: opaque") << 0.5 << 20.0 << true << false << 0.9 << 0.35 << false << true;
        // Transparency is clamped into 0 to 1, so 1.7 acts as 1 and -1 acts as 0.
        QTest::newRow("above 1 clamps") << 1.7 << 20.0 << true << true << 0.0 << 0.0 << true << false;
        QTest::newRow("below 0 clamps") << -1.0 << 20.0 << true << true << 0.0 << 0.7 << true << false;
        // A NaN transparency gives the 0.5 case's tint of 0.35, and a NaN blur turns blur off.
        QTest::newRow("not a number") << std::nan("") << std::nan("") << true << true << 0.0 << 0.35 << false << true;
        // Where it blurs, the tint never goes below what keeps text readable.
        QTest::newRow("readable tint raises a light tint") << 1.0 << 20.0 << true << true << 0.88 << 0.88 << true
                                                           << false;
        // The readable tint is only a floor: 0.5 is below the asked 0.7, so the tint stays 0.7.
        QTest::newRow("readable tint below the asked one") << 0.0 << 20.0 << true << true << 0.5 << 0.7 << true
                                                           << false;
        // A floor above 1 is clamped to 1.
        QTest::newRow("readable tint above 1 is 1") << 0.5 << 20.0 << true << true << 1.5 << 1.0 << true << false;
    }

    void backdropStyle()
    {
        QFETCH(double, transparency);
        QFETCH(double, blur);
        QFETCH(bool, glass);
        QFETCH(bool, desktopBlurs);
        QFETCH(double, readableTint);
        QFETCH(double, tint);
        QFETCH(bool, blurBehind);
        QFETCH(bool, opaqueBase);
        const BackdropStyle style = BackdropStyle::make(transparency, blur, glass, desktopBlurs, readableTint);
        // The tint is compared with a tolerance because it is a computed double.
        QVERIFY2(std::abs(style.tintOpacity - tint) < 1e-9, qPrintable(QString::number(style.tintOpacity)));
        QCOMPARE(style.blurBehind, blurBehind);
        QCOMPARE(style.glassLayer, glass);
        QCOMPARE(style.opaqueBase, opaqueBase);
    }

    // Migration

    void migrationWithoutOldFolderOnlySetsTheFlag()
    {
        // With no old folder, nothing is created and only the flag is set.
        ContainerMigration::migrateContainerIfNeeded();
        QCOMPARE(Settings::shared().optionalBoolean(SettingsKeys::didMigrateContainer), std::optional<bool>(true));
        QVERIFY(!QFileInfo::exists(Paths::applicationFolder()));
    }

    void migrationMovesNotesAndModels()
    {
        writeFile(oldFolder() + "/Notes/First.md", "first\r\n");
        writeFile(oldFolder() + "/models/weights.bin", "\x01\x02");
        // A file outside the two folders that move.
        writeFile(oldFolder() + "/order.json", "[]");
        ContainerMigration::migrateContainerIfNeeded();
        const QString target = Paths::applicationFolder();
        // Bytes arrive unchanged, line endings included.
        QCOMPARE(readFile(target + "/Notes/First.md"), QByteArray("first\r\n"));
        QCOMPARE(readFile(target + "/models/weights.bin"), QByteArray("\x01\x02"));
        QVERIFY(!QFileInfo::exists(oldFolder() + "/Notes"));
        QVERIFY(!QFileInfo::exists(oldFolder() + "/models"));
        // Nothing else moves; the old folder stays.
        QVERIFY(QFileInfo::exists(oldFolder() + "/order.json"));
        QVERIFY(!QFileInfo::exists(target + "/order.json"));
        QVERIFY(Settings::shared().boolean(SettingsKeys::didMigrateContainer, false));
    }

    void migrationNeverReplacesExistingNotes()
    {
        writeFile(oldFolder() + "/Notes/Old.md", "old");
        writeFile(oldFolder() + "/models/m.bin", "m");
        // A Notes folder already exists at the target, so the old notes stay put. Models still
        // move because nothing is in their way.
        writeFile(Paths::applicationFolder() + "/Notes/New.md", "new");
        ContainerMigration::migrateContainerIfNeeded();
        QCOMPARE(readFile(oldFolder() + "/Notes/Old.md"), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(Paths::applicationFolder() + "/Notes/Old.md")); // not merged
        QCOMPARE(readFile(Paths::applicationFolder() + "/Notes/New.md"), QByteArray("new"));
        QCOMPARE(readFile(Paths::applicationFolder() + "/models/m.bin"), QByteArray("m"));
    }

    void migrationWithoutModelsMovesOnlyNotes()
    {
        writeFile(oldFolder() + "/Notes/A.md", "a");
        ContainerMigration::migrateContainerIfNeeded();
        QCOMPARE(readFile(Paths::applicationFolder() + "/Notes/A.md"), QByteArray("a"));
        QVERIFY(!QFileInfo::exists(Paths::applicationFolder() + "/models"));
    }

    void migrationRunsOnce()
    {
        ContainerMigration::migrateContainerIfNeeded(); // nothing there: sets the flag
        writeFile(oldFolder() + "/Notes/Late.md", "late");
        // This second call, made after files appear, does nothing because the flag is already set.
        ContainerMigration::migrateContainerIfNeeded();
        QCOMPARE(readFile(oldFolder() + "/Notes/Late.md"), QByteArray("late"));
        QVERIFY(!QFileInfo::exists(Paths::applicationFolder() + "/Notes"));
    }

    void migrationSetsTheFlagWhenMovesFail()
    {
        // A file where the new folder should be: the folder cannot be made,
        // so nothing moves, the data stays, and the flag is still set.
        writeFile(oldFolder() + "/Notes/A.md", "a");
        QDir().mkpath(Paths::dataHome());
        // A plain file takes the application folder's path, so no folder can be made there.
        writeFile(Paths::applicationFolder(), "in the way");
        ContainerMigration::migrateContainerIfNeeded();
        QCOMPARE(readFile(oldFolder() + "/Notes/A.md"), QByteArray("a"));
        QVERIFY(Settings::shared().boolean(SettingsKeys::didMigrateContainer, false));
        // Removes the blocking file, since the next init deletes folders and this is a file.
        QFile::remove(Paths::applicationFolder());
    }

    // Feedback e-mail

    void feedbackUrl_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("architecture");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        const QString debian = "Debian GNU/Linux 12 (bookworm)";
        QTest::newRow("version") << "1.0.0" << debian << "x86_64" << "Vellomar 1.0.0 feedback"
                                 << "Vellomar 1.0.0, Debian GNU/Linux 12 (bookworm), x86_64\n\n";
        // Empty values are replaced by "?" in both the subject and the body.
        QTest::newRow("no version") << "" << debian << "arm64" << "Vellomar ? feedback"
                                    << "Vellomar ?, Debian GNU/Linux 12 (bookworm), arm64\n\n";
        QTest::newRow("nothing known of the system")
            << "1.0" << "" << "" << "Vellomar 1.0 feedback" << "Vellomar 1.0, ?, ?\n\n";
        // Reserved query characters in the version come back intact after decoding, which shows
        // they were encoded.
        QTest::newRow("reserved characters") << "2.0 beta&x=1+2#3" << "Fedora Linux 40 (Workstation Edition)"
                                             << "x86_64" << "Vellomar 2.0 beta&x=1+2#3 feedback"
                                             << "Vellomar 2.0 beta&x=1+2#3, Fedora Linux 40 (Workstation Edition), "
                                                "x86_64\n\n";
    }

    void feedbackUrl()
    {
        QFETCH(QString, version);
        QFETCH(QString, system);
        QFETCH(QString, architecture);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        const auto url = HelpCommands::feedbackUrl(version, {system, architecture});
        QVERIFY(url.has_value());
        QCOMPARE(url->scheme(), QStringLiteral("mailto"));
        QCOMPARE(url->path(), HelpCommands::feedbackAddress());
        const QUrlQuery query(*url);
        // The decoded items come in order: subject first, then body.
        const auto items = query.queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).first, QStringLiteral("subject"));
        QCOMPARE(items.at(0).second, subject);
        QCOMPARE(items.at(1).first, QStringLiteral("body"));
        QCOMPARE(items.at(1).second, body);
        // Encoded: no raw spaces or line feeds in the address.
        const QString encoded = url->toString(QUrl::FullyEncoded);
        QVERIFY(!encoded.contains(u' '));
        QVERIFY(!encoded.contains(u'\n'));
        // The body's two trailing line feeds are each encoded as %0A.
        QVERIFY(encoded.endsWith(QStringLiteral("%0A%0A")));
    }

    void helpItemsOpenTheirAddresses()
    {
        RecordingDesktop desktop;
        QString opened;
        // The keyboard shortcuts action passes an id to the callback instead of opening a URL, so
        // four actions open three addresses.
        HelpCommands help([&](const QString &id) { opened = id; });
        // An empty application version appears as "?" in the body.
        QCoreApplication::setApplicationVersion(QString());
        help.openWebsite();
        help.openWhatsNew();
        help.sendFeedback();
        help.showKeyboardShortcuts();
        QCOMPARE(desktop.openedUrls.size(), 3);
        QCOMPARE(desktop.openedUrls.at(0), HelpCommands::websiteUrl());
        QCOMPARE(desktop.openedUrls.at(1).toString(),
                 HelpCommands::websiteUrl().toString() + QStringLiteral("/download#whats-new"));
        const QUrlQuery query(desktop.openedUrls.at(2));
        const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        // The distribution and the processor this test runs on, not the
        // kernel's release and not a fixed machine type.
        QCOMPARE(body, QStringLiteral("Vellomar ?, %1, %2\n\n")
                           .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture()));
        QCOMPARE(opened, QStringLiteral("shortcuts"));
    }

    // With no browser or mail program, each Help item says what it could
    // not open, naming the address.
    void helpItemsTellWhatNothingCouldOpen()
    {
        RecordingDesktop desktop;
        // The recording desktop reports failure for every URL.
        desktop.openUrlAnswer = false;
        ScriptedDialogs dialogs;
        HelpCommands help;
        help.openWebsite();
        help.openWhatsNew();
        help.sendFeedback();
        const QList<AlertRequest> alerts = dialogs.alerts();
        // There is one alert per failing item, each ending with a line holding the address.
        QCOMPARE(alerts.size(), 3);
        QVERIFY(alerts.at(0).informativeText.endsWith("\nhttps://vellomar.app"));
        QVERIFY(alerts.at(1).informativeText.endsWith("\nhttps://vellomar.app/download#whats-new"));
        QVERIFY(alerts.at(2).informativeText.endsWith("\nfeedback@vellomar.app"));
    }

    // The same through the desktop's opener when it starts but nothing takes
    // the address (xdg-open exits 3).
    void helpItemsTellWhenTheOpenerFails()
    {
        OpenerScript opener(3);
        // A desktop whose opener is the script that exits with status 3.
        Desktop desktop(opener.program());
        Desktop::setCurrent(&desktop);
        ScriptedDialogs dialogs;
        HelpCommands help;
        help.openWebsite();
        // The opener's exit is seen later, so the alert count is polled.
        QTRY_COMPARE(dialogs.alerts().size(), 1);
        QCOMPARE(dialogs.alerts().at(0).message, QStringLiteral("Vellomar couldn't open this address"));
        QVERIFY(dialogs.alerts().at(0).informativeText.endsWith("\nhttps://vellomar.app"));
        help.sendFeedback();
        QTRY_COMPARE(dialogs.alerts().size(), 2);
        // The mail address gets a different message from the web addresses.
        QCOMPARE(dialogs.alerts().at(1).message, QStringLiteral("Vellomar couldn't open your mail program"));
        QVERIFY(dialogs.alerts().at(1).informativeText.endsWith("\nfeedback@vellomar.app"));
        QCOMPARE(opener.runs().size(), 2);
        // The second run's first argument is the mailto address together with its query.
        QVERIFY(opener.runs().at(1).first().startsWith(QStringLiteral("mailto:feedback@vellomar.app?subject=")));
    }

    // Update feed

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("equal") << "1.0.0" << "1.0.0" << 0;
        // Missing parts do not count as zero: 1.0 is older than 1.0.0.
        QTest::newRow("trailing zero part") << "1.0" << "1.0.0" << -1;
        QTest::newRow("patch") << "1.0.1" << "1.0" << 1;
        // Parts compare as numbers, so 10 is greater than 9, and leading zeros as in 010 do not
        // change that.
        QTest::newRow("by value, not text") << "1.10" << "1.9" << 1;
        QTest::newRow("leading zeros") << "1.010" << "1.9" << 1;
        // A pre-release is older than the plain release, and beta numbers also compare by value,
        // so 2 comes before 10.
        QTest::newRow("pre-release older") << "1.0b2" << "1.0" << -1;
        QTest::newRow("beta order") << "1.0b2" << "1.0b10" << -1;
        // A numeric part is newer than a text part in the same position.
        QTest::newRow("number beats text") << "1.0.1" << "1.0.b1" << 1;
        // These twenty-digit parts are beyond the 64-bit integer range, yet they still compare
        // correctly.
        QTest::newRow("huge numbers") << "1.99999999999999999999" << "1.99999999999999999998" << 1;
        QTest::newRow("major") << "2" << "1.99.99" << 1;
    }

    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(UpdateFeed::compareVersions(a, b), expected);
        // Swapping the arguments must negate the result.
        QCOMPARE(UpdateFeed::compareVersions(b, a), -expected);
    }

    void parseAppcast()
    {
        // QFINDTESTDATA locates the data file relative to the test's source or build folder.
        const QByteArray xml = readFile(QFINDTESTDATA("data/appcast.xml"));
        QString error;
        const auto releases = UpdateFeed::parse(xml, &error);
        QVERIFY2(releases.has_value(), qPrintable(error));
        // Releases keep the feed's order, while newest picks by version rather than position: 1.10
        // beats 1.2.
        QCOMPARE(releases->size(), 3);
        QCOMPARE(releases->at(0).version, QStringLiteral("1.2"));
        QCOMPARE(releases->at(0).title, QStringLiteral("Version 1.2"));
        QCOMPARE(releases->at(0).downloadPage, QUrl("https://vellomar.app/releases/1.2"));
        QCOMPARE(releases->at(1).version, QStringLiteral("1.10"));
        // No link of its own: the channel's page, never the enclosure.
        QCOMPARE(releases->at(1).downloadPage, QUrl("https://vellomar.app/download"));
        QCOMPARE(releases->at(2).version, QStringLiteral("0.9"));
        QCOMPARE(releases->at(2).downloadPage, QUrl("https://vellomar.app/download"));
        QCOMPARE(UpdateFeed::newest(*releases)->version, QStringLiteral("1.10"));
    }

    // The only page a feed can have the browser open is an https one.
    void parseAcceptsOnlyHttpsPages_data()
    {
        QTest::addColumn<QString>("itemLink");    // empty: the item has no <link>
        QTest::addColumn<QString>("channelLink"); // empty: the channel has no <link>
        QTest::addColumn<QUrl>("expected");
        const QString page = QStringLiteral("https://vellomar.app/releases/2.0");
        QTest::newRow("https item page") << page << QString() << QUrl(page);
        // The scheme is matched case-insensitively and returned in lower case.
        QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://vellomar.app/r") << QString()
                                            << QUrl(QStringLiteral("https://vellomar.app/r"));
        QTest::newRow("http item page") << QStringLiteral("http://vellomar.app/r") << QString() << QUrl();
        // A rejected item link falls back to the channel's page when that page is acceptable.
        QTest::newRow("http item page, https channel page")
            << QStringLiteral("http://vellomar.app/r") << page << QUrl(page);
        QTest::newRow("http channel page") << QString() << QStringLiteral("http://vellomar.app/d") << QUrl();
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << QString() << QUrl();
        // An https address with no host is refused.
        QTest::newRow("no host") << QStringLiteral("https:///etc/passwd") << QString() << QUrl();
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << QString() << QUrl();
    }

    void parseAcceptsOnlyHttpsPages()
    {
        QFETCH(QString, itemLink);
        QFETCH(QString, channelLink);
        QFETCH(QUrl, expected);
        const QString xml =
            QStringLiteral("<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>%1"
                           "<item><sparkle:version>2.0</sparkle:version>%2</item></channel></rss>")
                .arg(channelLink.isEmpty() ? QString() : QStringLiteral("<link>%1</link>").arg(channelLink),
                     itemLink.isEmpty() ? QString() : QStringLiteral("<link>%1</link>").arg(itemLink));
        const auto releases = UpdateFeed::parse(xml.toUtf8());
        QVERIFY(releases.has_value());
        QCOMPARE(releases->size(), 1);
        // A refused link leaves an empty URL rather than failing the parse.
        QCOMPARE(releases->first().downloadPage, expected);
    }

    // What the feed says is taken only up to sensible lengths: a version
    // longer than any real one makes no release, a long title is cut, a
    // long link is no page.
    void parseCapsFieldLengths_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("releases");
        QTest::addColumn<int>("titleLength");
        QTest::addColumn<bool>("hasPage");
        const QString page = QStringLiteral("https://vellomar.app/r");
        QTest::newRow("ordinary") << "2.0" << "Version 2.0" << page << 1 << 11 << true;
        // A version of exactly the maximum length is kept, but one more character drops the
        // release.
        QTest::newRow("longest version") << QString(UpdateFeed::maximumVersionLength, u'9') << "t" << page << 1
                                         << 1 << true;
        QTest::newRow("version one too long")
            << QString(UpdateFeed::maximumVersionLength + 1, u'9') << "t" << page << 0 << 0 << false;
        // "1a" repeated 950000 times is 1.9 million characters, which is refused rather than kept.
        QTest::newRow("version of 1.9 MB") << QStringLiteral("1a").repeated(950000) << "t" << page << 0 << 0 << false;
        QTest::newRow("long title") << "2.0" << QString(100000, u'x') << page << 1
                                    << int(UpdateFeed::maximumTitleLength) << true;
        // A link of over 100000 characters gives no page, while the release itself stays.
        QTest::newRow("long link") << "2.0" << "t" << page + u'/' + QString(100000, u'x') << 1 << 1 << false;
    }

    void parseCapsFieldLengths()
    {
        QFETCH(QString, version);
        QFETCH(QString, title);
        QFETCH(QString, link);
        QFETCH(int, releases);
        QFETCH(int, titleLength);
        QFETCH(bool, hasPage);
        const QString xml =
            QStringLiteral("<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
                           "<item><title>%1</title><sparkle:version>%2</sparkle:version><link>%3</link></item>"
                           "</channel></rss>")
                .arg(title, version, link);
        const auto parsed = UpdateFeed::parse(xml.toUtf8());
        // Oversized fields never fail the whole parse; they only drop or trim values.
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->size(), releases);
        // The field checks apply only when a release was kept.
        if (releases > 0) {
            QCOMPARE(parsed->first().version, version);
            QCOMPARE(parsed->first().title.size(), titleLength);
            QCOMPARE(!parsed->first().downloadPage.isEmpty(), hasPage);
        }
    }

    void parseRejectsWhatIsNoFeed_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("html") << QByteArray("<html><body>Not found</body></html>");
        QTest::newRow("truncated") << QByteArray("<rss><channel><item><title>x</ti");
        QTest::newRow("text") << QByteArray("hello");
    }

    void parseRejectsWhatIsNoFeed()
    {
        QFETCH(QByteArray, xml);
        QString error;
        // Input that is empty, not a feed, or not well-formed gives no value and a non-empty error
        // text.
        QVERIFY(!UpdateFeed::parse(xml, &error).has_value());
        QVERIFY(!error.isEmpty());
    }
};

// QTEST_GUILESS_MAIN uses a QCoreApplication, which is enough because no widget is made here.
QTEST_GUILESS_MAIN(TestAppCore)
#include "tst_appcore.moc"
