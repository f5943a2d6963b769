/*
 * Calls the stored function on each palette change the filter sees, and still passes every event
 * on.
 */
#include "editor/PaletteWatcher.h"

#include <QEvent>

PaletteWatcher::PaletteWatcher(QObject *parent, std::function<void()> onChange)
    : QObject(parent)
    , m_onChange(std::move(onChange))
{
}

bool PaletteWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        m_onChange();
    // The base implementation returns false, so the event still reaches the watched object.
    return QObject::eventFilter(watched, event);
}
