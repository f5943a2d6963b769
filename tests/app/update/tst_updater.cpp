/*
 * Drives the update checker end to end against HTTP servers on localhost, with scripted dialogs
 * that answer each alert and a recording desktop that collects every URL it is asked to open. Each
 * test builds an Updater, either directly or through UpdaterController, and calls start() before
 * checking. It then spies on checkFinished to read the Updater::Result, and inspects the single
 * alert shown and the URLs opened. CheckForUpdatesViewModel is checked to mirror
 * canCheckForUpdates: false while a check runs, true again after it. Data rows cover newer, equal,
 * older and pre-release versions, HTTP failures, oversized feeds and which link schemes may be
 * opened.
 */
#include "app/update/CheckForUpdatesViewModel.h"
#include "app/update/Updater.h"
#include "app/update/UpdaterController.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedDialogs.h"
#include "support/FeedServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// Answers every request on 127.0.0.1 with headers for a feed of `length`
// bytes, then sends one byte per interval and never finishes in time.
class TrickleServer : public QObject
{
public:
    // Listens on a localhost port the system picks; url() reads that port back, so every test gets
    // its own address.
    explicit TrickleServer(int intervalMs)
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        // Takes every pending connection each time the signal fires, since several can be queued
        // by then.
        connect(&m_server, &QTcpServer::newConnection, this, [this, intervalMs] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // A socket answers only once: later request bytes are read and dropped, and the
                // "answered" property stops a second response and a second timer from starting.
                connect(socket, &QTcpSocket::readyRead, socket, [socket, intervalMs] {
                    socket->readAll();
                    if (socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    // The headers promise 1000 bytes but only one follows. The timer then adds one
                    // space per interval, so at 100 ms the body would need about 1000 × 100 ms =
                    // 100 s to complete.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\n"
                                  "Content-Length: 1000\r\n\r\n<");
                    // The timer is parented to the socket, so it stops writing and is freed
                    // together with it.
                    auto *timer = new QTimer(socket);
                    connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
                    timer->start(intervalMs);
                });
                // deleteLater on disconnect frees each socket, and its timer, once the client
                // drops the connection.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Matches the "1.0.0" that every Updater in these tests is given as its own version.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    }

    void updaterWithoutFeedCannotCheck()
    {
        // Neither an empty URL nor a file: URL lets the updater check, even after start(); the
        // view model reports the same state as soon as it is constructed.
        Updater updater(QUrl(), QStringLiteral("1.0.0"));
        updater.start();
        QVERIFY(!updater.canCheckForUpdates());
        CheckForUpdatesViewModel model(updater);
        QVERIFY(!model.canCheckForUpdates());
        Updater file(QUrl(QStringLiteral("file:///etc/passwd")), QStringLiteral("1.0.0"));
        file.start();
        QVERIFY(!file.canCheckForUpdates());
    }

    void updaterTellsAboutANewerVersion()
    {
        FeedServer server;
        server.body = FeedServer::appcast(QStringLiteral("1.2"));
        ScriptedDialogs dialogs;
        dialogs.answerAlert(0); // "Open Download Page"
        RecordingDesktop desktop;
        // The controller owns the updater, and its checkForUpdates runs the whole flow: fetch,
        // alert, then opening the chosen page.
        UpdaterController controller(server.url(), QStringLiteral("1.0.0"));
        Updater &updater = controller.updater();
        CheckForUpdatesViewModel model(updater);
        // The model reads the current state when it is built, before any change signal has fired.
        QVERIFY(model.canCheckForUpdates()); // the current state at once
        QSignalSpy modelChanges(&model, &CheckForUpdatesViewModel::canCheckForUpdatesChanged);
        QSignalSpy finished(&updater, &Updater::checkFinished);

        // The check turns canCheckForUpdates off synchronously, so the model already reports false
        // before the event loop runs.
        controller.checkForUpdates();
        QVERIFY(!model.canCheckForUpdates()); // one check at a time
        QVERIFY(finished.wait(5000));
        QVERIFY(model.canCheckForUpdates());
        // Exactly two changes: off when the check starts, on when it finishes.
        QCOMPARE(modelChanges.size(), 2);
        QCOMPARE(server.requests, 1);
        // The first argument of the first checkFinished emission is the Result.
        const auto result = finished.first().first().value<Updater::Result>();
        QCOMPARE(result.kind, Updater::Result::Kind::UpdateAvailable);
        QCOMPARE(dialogs.alerts().size(), 1);
        QCOMPARE(dialogs.alerts().first().message, QStringLiteral("A new version of Vellomar is available!"));
        // Answering the alert with button 0 opens the page for 1.2 named in the feed, and nothing
        // else.
        QCOMPARE(desktop.openedUrls, QList<QUrl>{QUrl("https://vellomar.app/releases/1.2")});
    }


    // A feed that never ends in time is given up at the check's deadline,
    // with a clear error, and the next check can start.
    void updaterGivesUpAtItsDeadline()
    {
        // One byte every 100 ms against a 700 ms deadline: the feed can never finish first, so
        // only the deadline can end the check.
        TrickleServer server(100);
        ScriptedDialogs dialogs;
        dialogs.answerAlert(0);
        RecordingDesktop desktop;
        Updater updater(server.url(), QStringLiteral("1.0.0"));
        // Bytes keep arriving every 100 ms, so only a limit on the whole check, not on gaps
        // between reads, can stop it near 700 ms.
        updater.setDeadline(std::chrono::milliseconds(700));
        updater.start();
        QSignalSpy finished(&updater, &Updater::checkFinished);
        QElapsedTimer timer;
        timer.start();
        updater.checkForUpdates();
        // The feed would take 100 s to end: a check that finishes within this
        // wait, with the error below, was ended by its deadline.
        QVERIFY(finished.wait(30000));
        // A floor of 650 rather than 700 allows for timer slack; a much earlier finish would mean
        // something other than the deadline ended the check.
        QVERIFY2(timer.elapsed() >= 650, qPrintable(QString::number(timer.elapsed())));
        const auto result = finished.first().first().value<Updater::Result>();
        QCOMPARE(result.kind, Updater::Result::Kind::Failed);
        QCOMPARE(result.error, QStringLiteral("The update server did not answer in time."));
        QCOMPARE(dialogs.alerts().size(), 1);
        QCOMPARE(dialogs.alerts().first().message, QStringLiteral("Update Error!"));
        // The error text itself must reach the alert's informative text.
        QVERIFY(dialogs.alerts().first().informativeText.contains(result.error));
        QVERIFY(desktop.openedUrls.isEmpty());
        // A check that timed out still frees the updater for the next one.
        QVERIFY(updater.canCheckForUpdates());
    }

    // Text from the feed reaches the alert as it stands (the alert shows it
    // as plain text); only an https page is ever opened.
    void updaterOpensOnlyHttpsPages_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QList<QUrl>>("opened");
        // Only the https row expects an opened URL; the http and file links must both be dropped.
        QTest::newRow("https page") << "https://vellomar.app/r" << QList<QUrl>{QUrl("https://vellomar.app/r")};
        QTest::newRow("http page") << "http://vellomar.app/r" << QList<QUrl>{};
        QTest::newRow("local file") << "file:///etc/passwd" << QList<QUrl>{};
    }

    void updaterOpensOnlyHttpsPages()
    {
        QFETCH(QString, link);
        QFETCH(QList<QUrl>, opened);
        // The version carries tags and a file link. toHtmlEscaped turns them into character data
        // in the XML, so the parsed version comes back as exactly this string.
        const QString version = QStringLiteral("9<a href=\"file:///etc/passwd\">x</a><img src=\"/x.png\">");
        FeedServer server;
        server.body = QStringLiteral("<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                                     "<channel><item><sparkle:version>%1</sparkle:version><link>%2</link></item>"
                                     "</channel></rss>")
                          .arg(version.toHtmlEscaped(), link)
                          .toUtf8();
        ScriptedDialogs dialogs;
        dialogs.answerAlert(0);
        RecordingDesktop desktop;
        Updater updater(server.url(), QStringLiteral("1.0.0"));
        updater.start();
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.checkForUpdates();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().value<Updater::Result>().kind, Updater::Result::Kind::UpdateAvailable);
        QCOMPARE(dialogs.alerts().size(), 1);
        // The markup must appear in the alert unchanged, as literal text.
        QVERIFY(dialogs.alerts().first().informativeText.contains(version));
        // A link that may not be opened takes its button with it, leaving one button; an https
        // link adds a second.
        QCOMPARE(dialogs.alerts().first().buttons.size(), opened.isEmpty() ? 1 : 2);
        QCOMPARE(desktop.openedUrls, opened);
    }

    void updaterReportsUpToDateAndFailures_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        // The kind is held as an int and compared as an int in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("same version") << QByteArray("200 OK") << FeedServer::appcast("1.0.0")
                                      << int(Updater::Result::Kind::UpToDate) << QStringLiteral("You’re up to date!");
        QTest::newRow("older version") << QByteArray("200 OK") << FeedServer::appcast("0.9")
                                       << int(Updater::Result::Kind::UpToDate) << QStringLiteral("You’re up to date!");
        // A pre-release suffix on the same version does not count as newer than 1.0.0.
        QTest::newRow("pre-release of this version")
            << QByteArray("200 OK") << FeedServer::appcast("1.0.0b3") << int(Updater::Result::Kind::UpToDate)
            << QStringLiteral("You’re up to date!");
        QTest::newRow("not found") << QByteArray("404 Not Found") << QByteArray("gone")
                                   << int(Updater::Result::Kind::Failed) << QStringLiteral("Update Error!");
        QTest::newRow("not a feed") << QByteArray("200 OK") << QByteArray("<html>hi</html>")
                                    << int(Updater::Result::Kind::Failed) << QStringLiteral("Update Error!");
        // A version of maximumFeedBytes characters, plus the surrounding markup, pushes the feed
        // past the limit, so the check fails.
        QTest::newRow("larger than the feed may be")
            << QByteArray("200 OK") << FeedServer::appcast(QString(int(Updater::maximumFeedBytes), u'1'))
            << int(Updater::Result::Kind::Failed) << QStringLiteral("Update Error!");
        // 950000 repeats of two bytes make a version of 1,900,000 bytes. This row expects it to
        // stay within the feed limit and not to count as newer.
        QTest::newRow("a version of 1.9 MB")
            << QByteArray("200 OK")
            << "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>"
                   "<sparkle:version>" + QByteArray("9a").repeated(950000) + "</sparkle:version></item></channel></rss>"
            << int(Updater::Result::Kind::UpToDate) << QStringLiteral("You’re up to date!");
    }

    void updaterReportsUpToDateAndFailures()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, message);
        FeedServer server;
        server.status = status;
        server.body = body;
        ScriptedDialogs dialogs;
        dialogs.answerAlert(0);
        RecordingDesktop desktop;
        Updater updater(server.url(), QStringLiteral("1.0.0"));
        updater.start();
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.checkForUpdates();
        QVERIFY(finished.wait(5000));
        QCOMPARE(int(finished.first().first().value<Updater::Result>().kind), kind);
        QCOMPARE(dialogs.alerts().size(), 1);
        QCOMPARE(dialogs.alerts().first().message, message);
        // With the 1.9 MB row, this shows the version is not copied into the alert in full; an
        // error body is kept out the same way.
        QVERIFY(dialogs.alerts().first().informativeText.size() < 1000); // nothing long from the feed
        QVERIFY(desktop.openedUrls.isEmpty()); // nothing opened, nothing downloaded
        // Every outcome, including the failures, leaves the updater able to check again.
        QVERIFY(updater.canCheckForUpdates());
    }
};

// QTEST_MAIN creates the application object and runs each private slot, with each _data slot
// feeding rows to its test.
QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
