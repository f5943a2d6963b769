#pragma once

// Small measurements on grabbed widget images, for tests that check what a
// widget looks like rather than what it holds.
#include <QHash>
#include <QImage>
#include <QRect>

#include <cstdlib>

namespace Pixels {

// Perceived lightness, 0 (black) to 255 (white).
inline int luma(QRgb colour)
{
    return (qRed(colour) * 299 + qGreen(colour) * 587 + qBlue(colour) * 114) / 1000;
}

// The colour most pixels of the area have: its background.
inline QRgb background(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return best;
}

// How far the strongest mark in the area stands from the area's
// background, in lightness.
inline int inkContrast(const QImage &image, const QRect &area)
{
    const int ground = luma(background(image, area));
    const QRect r = area.intersected(image.rect());
    int strongest = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            strongest = std::max(strongest, std::abs(luma(image.pixel(x, y)) - ground));
    return strongest;
}

} // namespace Pixels
