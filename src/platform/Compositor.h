#pragma once

#include <QObject>

class QWindow;

// What the desktop offers a translucent window: whether it composites
// windows at all (without that, translucent pixels show black), and whether
// it blurs what lies behind a window that asks for it. Only a blurred
// backdrop keeps text over a translucent window readable; anywhere else the
// window is painted opaque.
//
// This base class is the plain Qt implementation: Wayland composites but
// offers no blur protocol that we support, and every other platform
// (offscreen, VNC) neither composites nor blurs. X11Compositor watches an
// X11 desktop; tests install stand-ins for the desktops they play.
class Compositor : public QObject
{
    Q_OBJECT
public:
    ~Compositor() override;

    virtual bool isCompositing() const;
    // Whether the desktop blurs behind a window that asks (implies
    // compositing).
    virtual bool blursBehindWindows() const;
    // Whether blur may become available while the application runs, so that
    // a window should get an alpha channel when it is made (it cannot get
    // one later) and take translucency up once it does.
    virtual bool blurMayAppear() const;

    // Asks the desktop to blur what lies behind the whole window; off takes
    // the request back. Returns whether the request could be made.
    virtual bool setBlurBehind(QWindow *window, bool on);

    // The installed implementation (not owned); a plain Compositor without
    // one.
    static Compositor &current();
    static void setCurrent(Compositor *compositor);

signals:
    // The compositor or its blur started or stopped.
    void changed();
};
