#include "platform/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {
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
    // The runtime location is $XDG_RUNTIME_DIR when it is set (and usable).
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/vellomar.socket");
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
