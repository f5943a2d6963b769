#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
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

// The session's runtime and temporary folders, put back when it ends.
struct Session {
    QTemporaryDir root;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");

    Session()
    {
        QDir().mkdir(temp());
        qputenv("TMPDIR", QFile::encodeName(temp()));
    }
    ~Session()
    {
        qputenv("XDG_RUNTIME_DIR", runtime);
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
    }
    QString temp() const { return root.filePath(QStringLiteral("tmp")); }
};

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

    // Without a usable runtime folder both launches still meet, in a folder
    // that only this user can enter.
    void withoutARuntimeFolderTheSocketIsInAPrivateFolder_data()
    {
        QTest::addColumn<QString>("runtime"); // "unset", or a name in the test's folder
        QTest::addColumn<int>("mode");        // of that folder; 0 for none
        QTest::newRow("unset") << "unset" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("relative") << "relative" << 0;
        QTest::newRow("missing") << "/missing" << 0;
        QTest::newRow("open to others") << "/open" << 0755;
        QTest::newRow("a file") << "/file" << 0600;
    }

    void withoutARuntimeFolderTheSocketIsInAPrivateFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(int, mode);
        Session session;
        if (runtime.startsWith(u'/')) {
            runtime = session.root.path() + runtime;
            if (mode && runtime.endsWith(QStringLiteral("/file")))
                QVERIFY(QFile(runtime).open(QIODevice::WriteOnly));
            else if (mode)
                QVERIFY(QDir().mkdir(runtime));
            if (mode)
                QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), mode_t(mode)), 0);
        }
        if (runtime == QLatin1String("unset"))
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

        const QString folder = session.temp() + QStringLiteral("/vellomar-") + QString::number(::geteuid());
        const QString path = SingleInstance::defaultSocketPath();
        QCOMPARE(path, folder + QStringLiteral("/vellomar.socket"));
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QCOMPARE(st.st_uid, ::geteuid());

        // A second launch finds the first there and brings it forward.
        SingleInstance first(path);
        QVERIFY(first.isPrimary());
        QVERIFY(first.isListening());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        std::future<LaterLaunch> later = launchLater(SingleInstance::defaultSocketPath());
        QTRY_VERIFY(ready(later));
        const LaterLaunch result = later.get();
        QVERIFY(!result.primary);
        QVERIFY(result.activated);
        QTRY_COMPARE(activations.size(), 1);
    }

    // A fallback folder that is not this user's alone is not used: a socket
    // put there by someone else would be taken for the running instance.
    void aFallbackFolderThatIsNotPrivateIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a private folder") << "link";
        QTest::newRow("open to others") << "0755";
        QTest::newRow("group may enter") << "0710";
        QTest::newRow("a file") << "file";
    }

    void aFallbackFolderThatIsNotPrivateIsRefused()
    {
        QFETCH(QString, kind);
        Session session;
        qunsetenv("XDG_RUNTIME_DIR");
        const QString folder = session.temp() + QStringLiteral("/vellomar-") + QString::number(::geteuid());
        const QByteArray name = QFile::encodeName(folder);
        if (kind == QLatin1String("link")) {
            const QByteArray target = QFile::encodeName(session.root.filePath(QStringLiteral("private")));
            QCOMPARE(::mkdir(target.constData(), 0700), 0);
            QCOMPARE(::symlink(target.constData(), name.constData()), 0);
        } else if (kind == QLatin1String("file")) {
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
        } else {
            QCOMPARE(::mkdir(name.constData(), 0700), 0);
            QCOMPARE(::chmod(name.constData(), mode_t(kind.toInt(nullptr, 8))), 0);
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not a private folder of this user")));
        QCOMPARE(SingleInstance::defaultSocketPath(), QString());
        QVERIFY(!QFile::exists(folder + QStringLiteral("/vellomar.socket")));

        // The application then runs on its own.
        SingleInstance alone{QString()};
        QVERIFY(alone.isPrimary());
        QVERIFY(!alone.isListening());
        QVERIFY(!alone.activatePrimary());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
