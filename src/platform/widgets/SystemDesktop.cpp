#include "platform/widgets/SystemDesktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

namespace {
// How long the file manager may take to answer before the folder is opened
// instead (it may have to start first).
constexpr int fileManagerTimeoutMs = 2000;
} // namespace

void SystemDesktop::revealFiles(const QStringList &paths, Opened opened)
{
    if (paths.isEmpty()) {
        opened(true);
        return;
    }
    QStringList uris;
    for (const QString &p : paths)
        uris << QUrl::fromLocalFile(p).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << uris << QString();
    // The file manager's answer is waited for (it answers at once when it
    // runs; at most the timeout otherwise): a call left to the event loop
    // may never leave the process when the application quits right after
    // it, as it does after "Show Recovered Notes". The opener that may
    // follow is not waited for.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, fileManagerTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        opened(true);
    else
        Desktop::revealFiles(paths, std::move(opened));
}
