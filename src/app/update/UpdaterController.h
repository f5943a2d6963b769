#pragma once

#include "app/update/Updater.h"

#include <QObject>
#include <QUrl>

// Owns the application's one updater and starts it at once.
class UpdaterController : public QObject
{
    Q_OBJECT
public:
    UpdaterController(const QUrl &feedUrl, const QString &currentVersion, QObject *parent = nullptr);
    Updater &updater() { return *m_updater; }
    void checkForUpdates() { m_updater->checkForUpdates(); }

    // The feed address compiled into this build (empty: no update checks).
    static QUrl configuredFeedUrl();

private:
    Updater *m_updater;
};
