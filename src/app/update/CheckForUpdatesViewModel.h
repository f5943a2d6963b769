#pragma once

#include <QObject>

class Updater;

// Mirrors the updater's can-check-for-updates state for the menu: it takes
// the current value at once and every later change.
class CheckForUpdatesViewModel : public QObject
{
    Q_OBJECT
public:
    explicit CheckForUpdatesViewModel(Updater &updater, QObject *parent = nullptr);
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }

signals:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void assign(bool value);
    bool m_canCheckForUpdates = false;
};
