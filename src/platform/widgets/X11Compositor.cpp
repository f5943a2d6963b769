#include "platform/widgets/X11Compositor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template<class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The atom of that name; with onlyIfExists, none when no client has made it
// yet (interning otherwise creates it, and an atom that exists tells
// nothing about who uses it).
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name, bool onlyIfExists)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists ? 1 : 0, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

constexpr const char *blurAtomName = "_KDE_NET_WM_BLUR_BEHIND_REGION";

} // namespace

X11Compositor::X11Compositor()
{
    m_connection = x11Connection();
    if (!m_connection)
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    if (!screen) {
        m_connection = nullptr;
        return;
    }
    m_root = screen->root;
    // The selection's atom is made if need be: what tells is whether the
    // selection has an owner, not whether its name exists.
    m_selection = internAtom(m_connection, "_NET_WM_CM_S0", false);
    m_blurAtom = internAtom(m_connection, blurAtomName, true);

    // Owner changes of the manager selection, as XFixes events.
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (xfixes && xfixes->present && m_selection != XCB_ATOM_NONE) {
        const Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
        if (version && version->major_version >= 1) {
            m_xfixesFirstEvent = xfixes->first_event;
            xcb_xfixes_select_selection_input(m_connection, m_root, m_selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            m_watchingOwner = true;
        }
    }
    // The root window's property changes, added to whatever this
    // connection already listens to there (the mask is per client, so
    // setting it alone would take Qt's own events away).
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr));
    if (attributes && !(attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_flush(m_connection);

    m_compositing = queryOwner();
    m_blur = queryBlurProperty();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Compositor::~X11Compositor()
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11Compositor::isCompositing() const
{
    return m_compositing;
}

bool X11Compositor::blursBehindWindows() const
{
    return m_compositing && m_blur;
}

bool X11Compositor::blurMayAppear() const
{
    // Any X11 desktop may start a compositor that blurs.
    return m_connection != nullptr;
}

bool X11Compositor::setBlurBehind(QWindow *window, bool on)
{
    if (!m_connection || !window)
        return false;
    if (m_blurAtom == XCB_ATOM_NONE)
        m_blurAtom = internAtom(m_connection, blurAtomName, true);
    if (m_blurAtom == XCB_ATOM_NONE)
        return false; // nothing on this display knows the request
    const auto id = xcb_window_t(window->winId());
    const bool blur = on && blursBehindWindows();
    if (blur) // an empty region means the whole window
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_blurAtom, XCB_ATOM_CARDINAL, 32, 0, nullptr);
    else
        xcb_delete_property(m_connection, id, m_blurAtom);
    xcb_flush(m_connection);
    return blur == on;
}

bool X11Compositor::queryOwner() const
{
    if (m_selection == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

bool X11Compositor::queryBlurProperty()
{
    if (m_blurAtom == XCB_ATOM_NONE)
        m_blurAtom = internAtom(m_connection, blurAtomName, true);
    if (m_blurAtom == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, m_blurAtom, XCB_ATOM_ANY, 0, 0), nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

void X11Compositor::recheck()
{
    const bool compositing = queryOwner();
    const bool blur = queryBlurProperty();
    if (compositing == m_compositing && blur == m_blur)
        return;
    m_compositing = compositing;
    m_blur = blur;
    emit changed();
}

bool X11Compositor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_connection)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (m_watchingOwner && type == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection == m_selection)
            recheck();
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->window != m_root)
            return false;
        // A compositor may make the blur atom after it took the selection:
        // while it composites and the atom is unknown, any change on the
        // root window may be its announcement (one round trip each, until
        // some client makes the atom).
        if (m_blurAtom == XCB_ATOM_NONE && m_compositing)
            m_blurAtom = internAtom(m_connection, blurAtomName, true);
        if (m_blurAtom != XCB_ATOM_NONE && notify->atom == m_blurAtom)
            recheck();
    }
    return false; // Qt sees every event as well
}
