#pragma once

#include <QObject>

#include <functional>

// An event filter that calls a function whenever the object it is installed
// on gets a palette change (the light/dark switch, a new application
// palette), for owners whose colours are read from the palette once and
// must be read again then. It lets every event through. Parent it to the
// watched object, so that it lives exactly as long.
class PaletteWatcher : public QObject
{
    Q_OBJECT
public:
    PaletteWatcher(QObject *parent, std::function<void()> onChange);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onChange;
};
