#include "app/shell/BackdropStyle.h"

#include <algorithm>
#include <cmath>

BackdropStyle BackdropStyle::make(double glassTransparency, double backdropBlur, bool liquidGlass, bool desktopBlurs,
                                  double readableTint)
{
    BackdropStyle style;
    // A value that is not a number falls back to the default transparency.
    const double transparency = std::isfinite(glassTransparency) ? std::clamp(glassTransparency, 0.0, 1.0) : 0.5;
    style.tintOpacity = (1.0 - transparency) * 0.7;
    const bool translucent = desktopBlurs && backdropBlur > 0; // false for a radius that is not a number
    if (translucent && std::isfinite(readableTint))
        style.tintOpacity = std::max(style.tintOpacity, std::min(readableTint, 1.0));
    style.blurBehind = translucent;
    style.glassLayer = liquidGlass;
    style.opaqueBase = !translucent;
    return style;
}
