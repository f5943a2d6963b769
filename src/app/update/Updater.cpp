/*
 * Runs one feed check at a time. start enables checking when the address is usable, and
 * checkForUpdates sends a GET and arms a deadline timer. The reply's finished signal leads to
 * finish, which turns the answer into a Result, re-enables checking and, when asked, shows alerts.
 * abortCheck stores its reason in m_abortReason before aborting, so finish can tell the size limit
 * and the deadline apart from a stalled transfer. m_canCheck stays false until start is called and
 * while a check runs.
 */
#include "app/update/Updater.h"

#include "platform/DesktopOpener.h"
#include "platform/Dialogs.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

Updater::Updater(const QUrl &feedUrl, const QString &currentVersion, QObject *parent)
    : QObject(parent), m_feedUrl(feedUrl), m_currentVersion(currentVersion)
{
}

Updater::~Updater()
{
    if (m_reply)
        m_reply->abort();
}

bool Updater::hasUsableFeed() const
{
    const QString scheme = m_feedUrl.scheme().toLower();
    return m_feedUrl.isValid() && !m_feedUrl.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

void Updater::setFeedUrl(const QUrl &feedUrl)
{
    m_feedUrl = feedUrl;
    // Before start, or while a check runs, the flag is left alone; when the check ends, finish
    // derives it again from the new address.
    if (m_started && !m_reply)
        setCanCheck(hasUsableFeed());
}

void Updater::start()
{
    if (m_started)
        return;
    m_started = true;
    setCanCheck(hasUsableFeed());
}

void Updater::setCanCheck(bool canCheck)
{
    if (m_canCheck == canCheck)
        return;
    m_canCheck = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

void Updater::checkForUpdates()
{
    if (!m_canCheck)
        return;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_feedUrl);
    // A server that goes quiet is given up after 15 s; one that keeps
    // trickling is given up at the deadline of the whole check.
    request.setTransferTimeout(int(std::min(std::chrono::milliseconds(15000), m_deadline).count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Vellomar/%1").arg(m_currentVersion));
    setCanCheck(false); // one check at a time
    // Cleared so that the reason from an earlier check is never reported for this one.
    m_abortReason.clear();
    m_reply = m_network->get(request);
    // The lambdas capture this reply, not m_reply, so a late signal from it acts on that reply
    // alone.
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // total is -1 when the server gives no length, so then only the bytes received can trip
        // the limit.
        if (received > maximumFeedBytes || total > maximumFeedBytes)
            abortCheck(reply, QStringLiteral("The update feed is too large."));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    if (!m_deadlineTimer) {
        m_deadlineTimer = new QTimer(this);
        m_deadlineTimer->setSingleShot(true);
    }
    // Drops the previous check's timeout connection, so that the shared timer aborts only the
    // current reply.
    m_deadlineTimer->disconnect();
    // With the reply as context, this connection ends when the reply is deleted.
    connect(m_deadlineTimer, &QTimer::timeout, reply,
            [this, reply] { abortCheck(reply, QStringLiteral("The update server did not answer in time.")); });
    m_deadlineTimer->start(m_deadline);
}

void Updater::abortCheck(QNetworkReply *reply, const QString &reason)
{
    // A reply that has already finished keeps its outcome, and a reason stored now would mislabel
    // it.
    if (reply->isFinished())
        return;
    m_abortReason = reason;
    reply->abort();
}

void Updater::finish(QNetworkReply *reply)
{
    // Deferred because the reply is still read below.
    reply->deleteLater();
    if (m_deadlineTimer)
        m_deadlineTimer->stop();
    Result result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray body;
    // At most maximumFeedBytes are read; when more bytes are waiting, the body stays empty.
    if (reply->error() == QNetworkReply::NoError && reply->bytesAvailable() <= maximumFeedBytes)
        body = reply->read(maximumFeedBytes);
    // Checked first: this updater's own abort also ends with OperationCanceledError.
    if (!m_abortReason.isEmpty()) {
        result.error = m_abortReason;
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Cancelled by nobody here: the transfer went quiet for too long.
        result.error = QStringLiteral("The update server did not answer in time.");
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else if (status >= 400) {
        // For example, a 404 answer gives "The update server answered with status 404."
        result.error = QStringLiteral("The update server answered with status %1.").arg(status);
    } else {
        QString parseError;
        const auto releases = UpdateFeed::parse(body, &parseError);
        if (!releases) {
            result.error = parseError;
        } else if (const auto newest = UpdateFeed::newest(*releases)) {
            result.newest = *newest;
            // Digit runs compare by value: with a newest of "1.10" and a current version of "1.9",
            // 10 > 9, so the result is UpdateAvailable.
            result.kind = UpdateFeed::compareVersions(newest->version, m_currentVersion) > 0
                ? Result::Kind::UpdateAvailable
                : Result::Kind::UpToDate;
        } else {
            // A feed without releases has nothing newer to offer.
            result.kind = Result::Kind::UpToDate;
        }
    }
    // Covers a parse failure that left its error text empty.
    if (result.kind == Result::Kind::Failed && result.error.isEmpty())
        result.error = QStringLiteral("The update feed could not be read.");

    // Re-derived from the address instead of set to true, because setFeedUrl may have changed the
    // address during the check.
    setCanCheck(hasUsableFeed());
    if (m_showsResults)
        present(result);
    emit checkFinished(result);
}

void Updater::present(const Result &result)
{
    AlertRequest alert;
    switch (result.kind) {
    case Result::Kind::UpToDate:
        alert.style = AlertRequest::Style::Informational;
        alert.message = QStringLiteral("You’re up to date!");
        alert.informativeText =
            QStringLiteral("Vellomar %1 is currently the newest version available.").arg(m_currentVersion);
        alert.buttons = {QStringLiteral("OK")};
        Dialogs::current().alert(alert);
        return;
    case Result::Kind::UpdateAvailable: {
        alert.style = AlertRequest::Style::Informational;
        alert.message = QStringLiteral("A new version of Vellomar is available!");
        // The feed's page is taken only when it is https; nothing else from
        // the feed is ever opened.
        const QUrl &page = result.newest.downloadPage;
        const bool hasPage = page.isValid() && page.scheme() == QLatin1String("https");
        alert.informativeText = QStringLiteral("Vellomar %1 is now available—you have %2.")
                                    .arg(result.newest.version, m_currentVersion);
        if (hasPage) {
            alert.informativeText += QStringLiteral(" Would you like to open its download page?");
            alert.buttons = {QStringLiteral("Open Download Page"), QStringLiteral("Not Now")};
        } else {
            alert.buttons = {QStringLiteral("OK")};
        }
        // The hasPage test stops the OK-only alert from opening anything, whatever index alert
        // returns.
        if (Dialogs::current().alert(alert) == 0 && hasPage)
            DesktopOpener::openUrl(result.newest.downloadPage);
        return;
    }
    case Result::Kind::Failed:
        alert.style = AlertRequest::Style::Warning;
        alert.message = QStringLiteral("Update Error!");
        alert.informativeText = QStringLiteral("Vellomar could not check for updates. %1").arg(result.error);
        alert.buttons = {QStringLiteral("OK")};
        Dialogs::current().alert(alert);
        return;
    }
}
