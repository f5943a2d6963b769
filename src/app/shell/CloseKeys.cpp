#include "app/shell/CloseKeys.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

CloseKeys::CloseKeys(QWidget *window)
    : QObject(window), m_window(window)
{
}

void CloseKeys::install(QWidget *window)
{
    // The Close keys are a window shortcut, so they close the window
    // whichever control has the focus (a drop-down would otherwise take
    // Ctrl+W as a typed letter for its search).
    auto *close = new QShortcut(QKeySequence::Close, window);
    close->setContext(Qt::WindowShortcut);
    QObject::connect(close, &QShortcut::activated, window, &QWidget::close);
    // Escape is a dialog's Escape: a key press that no child accepted
    // travels up to the window, where this filter sees it.
    window->installEventFilter(new CloseKeys(window));
}

bool CloseKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            key->accept();
            m_window->close();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
