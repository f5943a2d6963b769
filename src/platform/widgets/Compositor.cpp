/*
 * Reports whether the desktop composites and asks an X11 compositor to blur behind a window.
 * Wayland counts as compositing; on X11 an owned "_NET_WM_CM_S0" selection does; any other
 * platform, or a missing xcb connection, does not. Both entry points get the connection first,
 * then intern the atom they need.
 */
#include "platform/widgets/Compositor.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *connection, const QByteArray &name)
{
    // only_if_exists is 0, so the server creates the name when no client has made it yet; a failed
    // request gives a null reply and XCB_ATOM_NONE.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

} // namespace

bool Compositor::isCompositing()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    const xcb_atom_t selection = atom(connection, QByteArrayLiteral("_NET_WM_CM_S0"));
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!reply)
        return false;
    // Any owner window means a compositing manager holds screen 0's selection; the reply is freed
    // with std::free, as xcb replies are malloc'd.
    const bool owned = reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

bool Compositor::setBlurBehind(QWindow *window, bool on)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window)
        return false;
    const xcb_atom_t blur = atom(connection, QByteArrayLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION"));
    if (blur == XCB_ATOM_NONE)
        return false;
    const auto id = xcb_window_t(window->winId());
    if (on) // an empty region means the whole window
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, blur, XCB_ATOM_CARDINAL, 32, 0, nullptr);
    else
        xcb_delete_property(connection, id, blur);
    // Property requests are only buffered until flushed, and nothing here waits for a reply that
    // would send them.
    xcb_flush(connection);
    return true;
}
