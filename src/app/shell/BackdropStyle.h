#pragma once

// How the window's backdrop is drawn from the three backdrop settings and
// from what the desktop offers. Kept apart from the widgets so the rules can
// be checked without a window.
struct BackdropStyle {
    // Opacity of the window-background tint: (1 − transparency) × 0.7,
    // transparency clamped to 0…1 (0.5 gives 0.35, 1 gives no tint).
    double tintOpacity = 0.35;
    // Whether the desktop is asked to blur what lies behind the window.
    bool blurBehind = false;
    // The extra glass sheen over the tint.
    bool glassLayer = true;
    // The window background is painted fully opaque under the other layers
    // unless the desktop blurs what shows through: unblurred, the wallpaper
    // and other windows run into the text (and without a compositor
    // translucent pixels show black).
    bool opaqueBase = true;

    // desktopBlurs: the desktop blurs behind this window. Translucent only
    // then, and only with a blur radius above 0; the tint is then at least
    // readableTint (see ReadableTint), whatever the transparency asks.
    static BackdropStyle make(double glassTransparency, double backdropBlur, bool liquidGlass, bool desktopBlurs,
                              double readableTint = 0);

    bool operator==(const BackdropStyle &) const = default;
};
