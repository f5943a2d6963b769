/*
 * Creates the updater as this object's child, starts it at once, and reads the feed address
 * compiled into the build.
 */
#include "app/update/UpdaterController.h"

UpdaterController::UpdaterController(const QUrl &feedUrl, const QString &currentVersion, QObject *parent)
    : QObject(parent), m_updater(new Updater(feedUrl, currentVersion, this))
{
    m_updater->start();
}

QUrl UpdaterController::configuredFeedUrl()
{
    return QUrl(QStringLiteral(VELLOMAR_UPDATE_FEED_URL), QUrl::StrictMode);
}
