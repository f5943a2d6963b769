#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString socketName = QStringLiteral("vellomar.socket");

enum class Links { Follow, Refuse };

// Whether `path` is a folder that this user owns and only this user can
// enter (mode 0700). With Links::Refuse a symbolic link does not count, even
// to such a folder: in a shared folder like /tmp anyone may plant one.
bool isPrivateFolder(const QString &path, Links links)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    const int result = links == Links::Follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st);
    return result == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// "vellomar-<uid>" in the temporary folder, made when missing. Empty when
// it cannot be made or something else holds the name.
QString fallbackFolder()
{
    const QString path = QDir::tempPath() + QStringLiteral("/vellomar-") + QString::number(::geteuid());
    const QByteArray name = QFile::encodeName(path);
    // The mode is set again after making: the umask may have taken bits.
    if (::mkdir(name.constData(), 0700) == 0) {
        ::chmod(name.constData(), 0700);
    } else if (errno != EEXIST) {
        qWarning("Another launch of Vellomar will not find this one: %s cannot be made: %s", qPrintable(path),
                 strerror(errno));
        return {};
    }
    if (!isPrivateFolder(path, Links::Refuse)) {
        qWarning("Another launch of Vellomar will not find this one: %s is not a private folder of this user",
                 qPrintable(path));
        return {};
    }
    return path;
}

const QByteArray activateRequest = "activate\n";
const QByteArray activateAnswer = "ok\n";

// Whether an instance listens at `path`.
bool answers(const QString &path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    return probe.waitForConnected(SingleInstance::answerTimeoutMs);
}
} // namespace

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent), m_socketPath(socketPath)
{
    if (m_socketPath.isEmpty()) {
        m_primary = true;
        return;
    }
    // Two launches at the same moment must not both find no one and both
    // listen: the look and the listening happen under one lock.
    // Where no lock file can be made, the look goes on unguarded.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    lock.tryLock(answerTimeoutMs);
    if (answers(m_socketPath))
        return;
    m_primary = true;
    // Nobody answers: no file, or one left by an instance that was killed.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath))
        qWarning("Another launch of Vellomar will not find this one: %s",
                 qPrintable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

QString SingleInstance::defaultSocketPath()
{
    // Both launches must reach the same place, and only this user may be
    // able to put a socket there: one of another user would be taken for
    // the running instance.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, Links::Follow))
        return runtime + QLatin1Char('/') + socketName;
    const QString folder = fallbackFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + socketName;
}

bool SingleInstance::activatePrimary()
{
    if (m_primary)
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(answerTimeoutMs))
        return false;
    socket.write(activateRequest);
    if (!socket.waitForBytesWritten(answerTimeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(answerTimeoutMs))
            return false;
    }
    return socket.readLine() == activateAnswer;
}

void SingleInstance::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() != activateRequest) {
                socket->disconnectFromServer();
                return;
            }
            socket->write(activateAnswer);
            socket->flush();
            emit activationRequested();
        });
    }
}
