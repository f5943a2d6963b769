#pragma once

#include <QObject>

class QWidget;

// Escape and the desktop's Close keys (Ctrl+W, and Ctrl+F4 where the
// desktop binds it) close a secondary window, as this desktop's settings
// and help windows do. The Close keys work whatever has the focus; Escape
// only when nothing inside the window took it, as with a dialog's Escape:
// an open drop-down list closes only itself. The main window keeps its own
// meaning for these keys (Escape dismisses a suggestion or the find bar
// there).
class CloseKeys : public QObject
{
    Q_OBJECT
public:
    // Makes the keys close `window` (a top-level widget), for as long as
    // the window lives.
    static void install(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CloseKeys(QWidget *window);

    QWidget *m_window;
};
