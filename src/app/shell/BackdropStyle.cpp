#include "app/shell/BackdropStyle.h"

#include <algorithm>
#include <cmath>

BackdropStyle BackdropStyle::make(double glassTransparency, double backdropBlur, bool liquidGlass, bool compositing)
{
    BackdropStyle style;
    // A value that is not a number falls back to the default transparency.
    const double transparency = std::isfinite(glassTransparency) ? std::clamp(glassTransparency, 0.0, 1.0) : 0.5;
    style.tintOpacity = (1.0 - transparency) * 0.7;
    style.blurBehind = compositing && backdropBlur > 0;
    style.glassLayer = liquidGlass;
    style.opaqueBase = !compositing;
    return style;
}
