#include "platform/SingleInstance.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct LaterLaunch {
    bool primary = true;
    bool activated = false;
};

// A later launch, on a thread of its own as if in another process: it
// waits for the running instance's answer, which the test's event loop gives.
std::future<LaterLaunch> launchLater(const QString &path)
{
    return std::async(std::launch::async, [path] {
        SingleInstance later(path);
        LaterLaunch result;
        result.primary = later.isPrimary();
        if (!result.primary)
            result.activated = later.activatePrimary();
        return result;
    });
}

bool ready(const std::future<LaterLaunch> &launch)
{
    return launch.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// What a killed instance leaves: a socket file that nobody listens on.
bool leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    qstrncpy(address.sun_path, encoded.constData(), sizeof address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

} // namespace

// One running instance per user: a later launch asks the running one to come
// to the front instead of running beside it.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void aLaterLaunchBringsTheFirstForward()
    {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("vellomar.socket"));
        SingleInstance first(path);
        QVERIFY(first.isPrimary());
        QVERIFY(first.isListening());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        for (int launch = 1; launch <= 2; ++launch) {
            std::future<LaterLaunch> later = launchLater(path);
            QTRY_VERIFY(ready(later));
            const LaterLaunch result = later.get();
            QVERIFY(!result.primary);
            QVERIFY(result.activated);
            QTRY_COMPARE(activations.size(), launch);
        }
        QVERIFY(first.isListening()); // the later launches took nothing away
    }

    void theNextLaunchIsFirstOnceTheFirstIsGone_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("quit") << false;
        QTest::newRow("killed, its socket file left") << true;
    }

    void theNextLaunchIsFirstOnceTheFirstIsGone()
    {
        QFETCH(bool, killed);
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("vellomar.socket"));
        if (killed) {
            QVERIFY(leaveStaleSocket(path));
        } else {
            SingleInstance gone(path);
            QVERIFY(gone.isPrimary());
        }

        SingleInstance next(path);
        QVERIFY(next.isPrimary());
        QVERIFY(next.isListening());
        QSignalSpy activations(&next, &SingleInstance::activationRequested);
        std::future<LaterLaunch> later = launchLater(path);
        QTRY_VERIFY(ready(later));
        QVERIFY(later.get().activated);
        QTRY_COMPARE(activations.size(), 1);
    }

    void theSocketIsInTheRuntimeFolder()
    {
        QCOMPARE(SingleInstance::defaultSocketPath(),
                 qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/vellomar.socket"));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
