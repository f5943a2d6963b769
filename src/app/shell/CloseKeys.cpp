#include "app/shell/CloseKeys.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

CloseKeys::CloseKeys(QWidget *window)
    : QObject(window), m_window(window)
{
}

void CloseKeys::install(QWidget *window)
{
    // Key presses that no child accepted travel up to the window, where
    // this filter sees them; those a child took never arrive.
    window->installEventFilter(new CloseKeys(window));
}

bool CloseKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Escape && mods == Qt::NoModifier) || key->matches(QKeySequence::Close)) {
            key->accept();
            m_window->close();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
