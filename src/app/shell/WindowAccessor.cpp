#include "app/shell/WindowAccessor.h"

#include "platform/Compositor.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QScreen>
#include <QTimer>

WindowAccessor::WindowAccessor(QWidget *view) : QObject(view), m_view(view)
{
    QTimer::singleShot(0, this, [this] {
        configureWindow(m_view);
        emit configured();
    });
}

std::optional<QSize> WindowAccessor::firstLaunchContentSize(const QSize &frame)
{
    if (frame.width() > 1000 || frame.height() > 1050)
        return firstLaunchSize;
    return std::nullopt;
}

void WindowAccessor::configureWindow(QWidget *view)
{
    if (!view)
        return;
    QWidget *window = view->window();
    if (!window || window == view)
        return; // not placed in a window

    // An alpha channel wherever the desktop may blur behind the window,
    // now or once a compositor that blurs starts; it must be asked for
    // before the native window exists. The backdrop stays opaque until
    // the desktop really blurs. Title bar, window buttons, shadow and
    // tabbing are the window manager's here.
    if (Compositor::current().blurMayAppear() && !window->testAttribute(Qt::WA_WState_Created))
        window->setAttribute(Qt::WA_TranslucentBackground);

    Settings &settings = Settings::shared();
    if (!settings.optionalBoolean(SettingsKeys::didSizeFirstWindow).value_or(false)) {
        settings.setBoolean(SettingsKeys::didSizeFirstWindow, true);
        if (const auto size = firstLaunchContentSize(window->frameGeometry().size())) {
            window->resize(*size);
            QScreen *screen = window->screen();
            if (screen) {
                QRect frame = window->frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                window->move(frame.topLeft());
            }
        }
    }
}
