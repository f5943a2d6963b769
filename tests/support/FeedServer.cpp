/*
 * Listens on a port the system picks and answers each request with the public status and body once
 * its headers are in, then closes the connection; requests counts the answers given.
 */
#include "FeedServer.h"

#include <QTcpSocket>
#include <QTest>

FeedServer::FeedServer()
{
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // Bytes are kept per socket until a blank line ends the headers, so a request split
            // across several reads still gets exactly one answer; a request body is never read.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_buffer[socket] += socket->readAll();
                if (!m_buffer[socket].contains("\r\n\r\n"))
                    return;
                ++requests;
                socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/rss+xml\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
            // Each socket deletes itself once it is closed, whether by the client or by the
            // server's own disconnect after answering.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl FeedServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(m_server.serverPort()));
}

QByteArray FeedServer::appcast(const QString &version)
{
    return QStringLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\" "
                          "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
                          "<item><title>Version %1</title><sparkle:shortVersionString>%1</sparkle:shortVersionString>"
                          "<link>https://vellomar.app/releases/%1</link></item></channel></rss>")
        .arg(version)
        .toUtf8();
}
