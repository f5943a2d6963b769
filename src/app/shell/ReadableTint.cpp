/*
 * Finds the least backdrop tint at which a palette's text stays readable. minimum caches each
 * answer under a key built from the window, text and placeholder colours and the glass flag. On a
 * cache miss, search bisects the tint between 0 and 1. Each probe calls readableAt, which paints
 * the backdrop layers at that tint and checks every row's averaged luminance against both text
 * colours over a black and a white backdrop.
 */
#include "app/shell/ReadableTint.h"

#include "app/shell/BackdropStyle.h"
#include "app/shell/BackdropView.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>

namespace {

// A small margin over the required ratios, for the rounding of 8-bit
// channels and the compositor's own blending.
constexpr double margin = 1.03;

// Maps each 8-bit sRGB channel value to linear light once, on first use: below 0.04045 the curve
// is linear, above it a 2.4 power; 0 maps to 0 and 255 to 1.
const std::array<double, 256> &linear()
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t {};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

} // namespace

double ReadableTint::luminance(QRgb colour)
{
    const auto &l = linear();
    // Weighted sum of the linear channels: white gives 1.0, black 0.
    return 0.2126 * l[qRed(colour)] + 0.7152 * l[qGreen(colour)] + 0.0722 * l[qBlue(colour)];
}

double ReadableTint::contrast(double a, double b)
{
    // The 0.05 terms keep the ratio finite; argument order does not matter. White against black:
    // 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double ReadableTint::minimum(const QPalette &palette, bool glassLayer)
{
    const QString key = QStringLiteral("%1 %2 %3 %4")
                            .arg(palette.color(QPalette::Window).rgba())
                            .arg(palette.color(QPalette::Text).rgba())
                            .arg(palette.color(QPalette::PlaceholderText).rgba())
                            .arg(glassLayer);
    // Lives for the whole program, with one entry per distinct colour and glass combination.
    static QHash<QString, double> known;
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return it.value();
    const double tint = search(palette, glassLayer);
    known.insert(key, tint);
    return tint;
}

double ReadableTint::search(const QPalette &palette, bool glassLayer)
{
    // A scheme readable with no tint at all needs no bisection.
    if (readableAt(0, palette, glassLayer))
        return 0;
    if (!readableAt(1, palette, glassLayer))
        return 1; // the scheme's own colours fall short: as opaque as the tint goes
    // Twelve halvings narrow the interval to 1/4096; returning high keeps the answer on the
    // readable side. The first probe is at 0.5: if it is readable, high becomes 0.5, otherwise low
    // does.
    double low = 0, high = 1; // unreadable at low, readable at high
    for (int step = 0; step < 12; ++step) {
        const double middle = (low + high) / 2;
        (readableAt(middle, palette, glassLayer) ? high : low) = middle;
    }
    return high;
}

bool ReadableTint::readableAt(double tint, const QPalette &palette, bool glassLayer)
{
    // Every grain value (the texture is 128 wide) and every row of the
    // highlight and of the sheen's range.
    QImage layers(128, BackdropView::highlightHeight + 16, QImage::Format_ARGB32_Premultiplied);
    // Pixels the layers leave untouched keep alpha 0 and so show the backdrop whole.
    layers.fill(Qt::transparent);
    BackdropStyle style;
    style.tintOpacity = tint;
    style.glassLayer = glassLayer;
    // The layers are painted as for a window that is not opaque, so the backdrop shows through
    // them.
    style.opaqueBase = false;
    style.blurBehind = true;
    {
        QPainter painter(&layers);
        BackdropView::paintLayers(painter, layers.rect(), style, palette.color(QPalette::Window));
    }
    const double body = luminance(palette.color(QPalette::Text).rgb());
    const double secondary = luminance(palette.color(QPalette::PlaceholderText).rgb());
    for (const int backdrop : {0, 255}) {
        for (int y = 0; y < layers.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(layers.constScanLine(y));
            double sum = 0;
            for (int x = 0; x < layers.width(); ++x) {
                const QRgb p = line[x];
                // Channels are premultiplied, so the backdrop adds its value scaled by the
                // uncovered share. Example: alpha 200 over white gives keep 55 and add (255·55 +
                // 127) / 255 = 55.
                const int keep = 255 - qAlpha(p);
                const int add = (backdrop * keep + 127) / 255;
                sum += luminance(qRgb(qRed(p) + add, qGreen(p) + add, qBlue(p) + add));
            }
            // The margin raises the bars to 4.635 for body text and 3.09 for secondary text; one
            // failing row, over either backdrop, rejects the tint.
            const double ground = sum / layers.width();
            if (contrast(body, ground) < bodyContrast * margin
                || contrast(secondary, ground) < secondaryContrast * margin)
                return false;
        }
    }
    return true;
}
