#include "platform/widgets/SystemDesktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

bool SystemDesktop::revealFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return true;
    QStringList uris;
    for (const QString &p : paths)
        uris << QUrl::fromLocalFile(p).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << uris << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return Desktop::revealFiles(paths);
}
