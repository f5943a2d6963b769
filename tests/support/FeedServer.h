#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// Serves one fixed HTTP answer to every request on 127.0.0.1: an update
// feed as the updater fetches it.
class FeedServer : public QObject
{
public:
    QByteArray status = "200 OK";
    QByteArray body;
    int requests = 0;

    FeedServer();
    QUrl url() const;

    // An appcast with one item of `version`, its page on vellomar.app.
    static QByteArray appcast(const QString &version);

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffer;
};
