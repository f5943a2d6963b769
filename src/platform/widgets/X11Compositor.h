#pragma once

#include "platform/Compositor.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

// The compositor of an X11 desktop. A compositing manager owns the
// "_NET_WM_CM_S0" selection; a desktop that blurs behind windows (KWin's
// blur effect) announces it with the root-window property
// "_KDE_NET_WM_BLUR_BEHIND_REGION". Both are watched while the application
// runs (XFixes selection-owner events and the root window's property
// changes), and changed() tells when either starts or stops.
//
// Off X11 (no xcb connection) it answers like the plain Compositor.
class X11Compositor : public Compositor, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Needs a QGuiApplication.
    X11Compositor();
    ~X11Compositor() override;

    bool isCompositing() const override;
    bool blursBehindWindows() const override;
    bool blurMayAppear() const override;
    bool setBlurBehind(QWindow *window, bool on) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    // Asks the server again; emits changed() when the answer differs.
    void recheck();
    bool queryOwner() const;
    bool queryBlurProperty();

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    // None until some client on the display has made the atom.
    xcb_atom_t m_blurAtom = XCB_ATOM_NONE;
    uint8_t m_xfixesFirstEvent = 0;
    bool m_watchingOwner = false;
    bool m_compositing = false;
    bool m_blur = false;
};
