#pragma once

#include <QPalette>

// The least tint under which the window's text stays readable whatever a
// translucent window shows through, for a colour scheme: body text (the
// Text role) at 4.5:1 and secondary text (PlaceholderText, the footer's
// counts) at 3:1, over a black and over a white backdrop, with the
// backdrop's other layers (glass sheen, highlight, grain) drawn as well.
// Grain is averaged along each row; the sheen and the highlight change
// from row to row, so the worst row counts.
//
// Worked out by drawing the layers for candidate tints on a small image
// and halving the interval a dozen times (a few milliseconds); the answer
// is kept per scheme, so it is paid once per scheme and glass setting.
class ReadableTint
{
public:
    static constexpr double bodyContrast = 4.5;
    static constexpr double secondaryContrast = 3.0;

    static double minimum(const QPalette &palette, bool glassLayer);

    // Relative luminance of an sRGB colour, and the contrast ratio of two
    // luminances (1 to 21), as accessibility guidelines define them.
    static double luminance(QRgb colour);
    static double contrast(double a, double b);

private:
    static double search(const QPalette &palette, bool glassLayer);
    static bool readableAt(double tint, const QPalette &palette, bool glassLayer);
};
