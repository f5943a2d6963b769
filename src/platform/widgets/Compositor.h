#pragma once

class QWindow;

// What the desktop's compositor offers a window. On X11 a compositing
// manager owns the "_NET_WM_CM_S<n>" selection; Wayland always composites;
// other platforms (offscreen, VNC) are treated as not compositing. Without a
// compositor translucent pixels show black, so callers paint opaquely then.
class Compositor
{
public:
    static bool isCompositing();

    // Asks the compositor to blur what lies behind the whole window (the
    // KDE blur-behind hint on X11); off removes the request. Returns whether
    // the request could be made; a compositor without the blur effect simply
    // ignores it.
    static bool setBlurBehind(QWindow *window, bool on);
};
