/*
 * Keeps a local copy of the updater's can-check flag and re-emits it only when the value actually
 * changes.
 */
#include "app/update/CheckForUpdatesViewModel.h"

#include "app/update/Updater.h"

CheckForUpdatesViewModel::CheckForUpdatesViewModel(Updater &updater, QObject *parent)
    : QObject(parent)
{
    connect(&updater, &Updater::canCheckForUpdatesChanged, this, &CheckForUpdatesViewModel::assign);
    assign(updater.canCheckForUpdates());
}

void CheckForUpdatesViewModel::assign(bool value)
{
    // Without this check, a repeated value from the updater would fire a redundant signal.
    if (value == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = value;
    emit canCheckForUpdatesChanged(value);
}
