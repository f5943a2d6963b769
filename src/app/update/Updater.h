#pragma once

#include "app/update/UpdateFeed.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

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

    // The most a whole check may take, from the request to the last byte;
    // after it the check ends with an error (default 30 s).
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

    // Whether the result is told to the user with alerts (default true).
    void setShowsResults(bool shows) { m_showsResults = shows; }

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished(const Updater::Result &result);

private:
    void setCanCheck(bool canCheck);
    void finish(QNetworkReply *reply);
    void abortCheck(QNetworkReply *reply, const QString &reason);
    void present(const Result &result);

    QUrl m_feedUrl;
    QString m_currentVersion;
    bool m_started = false;
    bool m_canCheck = false;
    bool m_showsResults = true;
    std::chrono::milliseconds m_deadline{30000};
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_deadlineTimer = nullptr;
    QString m_abortReason; // why this updater ended the running check, if it did
};
