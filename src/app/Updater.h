#pragma once

#include "app/UpdateFeed.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// A small update checker: it reads an appcast-style RSS feed over HTTP(S),
// compares the newest release with this build's version and tells the user,
// offering to open the release's download page in the browser. It never
// downloads or runs anything else. Without a usable feed address it cannot
// check at all.
class Updater : public QObject
{
    Q_OBJECT
public:
    struct Result {
        enum class Kind { UpToDate, UpdateAvailable, Failed };
        Kind kind = Kind::Failed;
        UpdateFeed::Release newest; // the newest release, when the feed had one
        QString error;
    };

    // The largest feed accepted; a longer answer is treated as a failure.
    static constexpr qint64 maximumFeedBytes = 2 * 1024 * 1024;

    Updater(const QUrl &feedUrl, const QString &currentVersion, QObject *parent = nullptr);
    ~Updater() override;

    QUrl feedUrl() const { return m_feedUrl; }
    // A new feed address; whether checks are possible follows at once.
    void setFeedUrl(const QUrl &feedUrl);
    bool hasUsableFeed() const;

    // True once started with a usable feed and while no check is running.
    bool canCheckForUpdates() const { return m_canCheck; }

    void start();
    // Fetches the feed and, when it is done, reports through the Dialogs
    // layer (and checkFinished). Does nothing while it cannot check.
    void checkForUpdates();

    // Whether the result is told to the user with alerts (default true).
    void setShowsResults(bool shows) { m_showsResults = shows; }

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished(const Updater::Result &result);

private:
    void setCanCheck(bool canCheck);
    void finish(QNetworkReply *reply);
    void present(const Result &result);

    QUrl m_feedUrl;
    QString m_currentVersion;
    bool m_started = false;
    bool m_canCheck = false;
    bool m_showsResults = true;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
};
