/*
 * Renders named line symbols into transparent pixmaps for icons. Symbols::icon sizes the pixmap
 * for the application's device pixel ratio, and the local draw function paints the chosen shape in
 * logical units. Every coordinate is a fraction of the side, so a symbol scales with the requested
 * size. An unknown name yields a blank transparent icon.
 */
#include "app/common/Symbols.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
void draw(QPainter &p, const QString &name, const QColor &color, double s)
{
    // Stroke width follows the size: a side of 18 gives a 2-unit pen.
    QPen pen(color, s / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (name == QLatin1String("magnifyingglass")) {
        p.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.27, s * 0.27);
        p.drawLine(QPointF(s * 0.62, s * 0.62), QPointF(s * 0.86, s * 0.86));
    } else if (name == QLatin1String("xmark.circle.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.44, s * 0.44);
        // Clear mode erases wherever the cross is stroked, whatever the pen colour, cutting the
        // cross out of the filled disc so that what lies behind shows through.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, s / 9.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.34, s * 0.34), QPointF(s * 0.66, s * 0.66));
        p.drawLine(QPointF(s * 0.66, s * 0.34), QPointF(s * 0.34, s * 0.66));
    } else if (name == QLatin1String("arrow.up.arrow.down")) {
        // Two shafts, each with a two-stroke head: the left one points up, the right one down.
        p.drawLine(QPointF(s * 0.32, s * 0.15), QPointF(s * 0.32, s * 0.85));
        p.drawLine(QPointF(s * 0.14, s * 0.33), QPointF(s * 0.32, s * 0.15));
        p.drawLine(QPointF(s * 0.50, s * 0.33), QPointF(s * 0.32, s * 0.15));
        p.drawLine(QPointF(s * 0.68, s * 0.15), QPointF(s * 0.68, s * 0.85));
        p.drawLine(QPointF(s * 0.50, s * 0.67), QPointF(s * 0.68, s * 0.85));
        p.drawLine(QPointF(s * 0.86, s * 0.67), QPointF(s * 0.68, s * 0.85));
    } else if (name == QLatin1String("checkmark")) {
        p.drawPolyline(QPolygonF({QPointF(s * 0.18, s * 0.52), QPointF(s * 0.40, s * 0.74), QPointF(s * 0.82, s * 0.26)}));
    } else if (name == QLatin1String("folder")) {
        QPainterPath path;
        path.moveTo(s * 0.1, s * 0.25);
        path.lineTo(s * 0.38, s * 0.25);
        path.lineTo(s * 0.46, s * 0.35);
        path.lineTo(s * 0.9, s * 0.35);
        path.lineTo(s * 0.9, s * 0.8);
        path.lineTo(s * 0.1, s * 0.8);
        path.closeSubpath();
        p.drawPath(path);
    } else if (name == QLatin1String("square.and.arrow.up")) {
        // The tray's open top leaves a gap around the arrow's shaft.
        p.drawPolyline(QPolygonF({QPointF(s * 0.35, s * 0.42), QPointF(s * 0.2, s * 0.42), QPointF(s * 0.2, s * 0.88),
                                  QPointF(s * 0.8, s * 0.88), QPointF(s * 0.8, s * 0.42), QPointF(s * 0.65, s * 0.42)}));
        p.drawLine(QPointF(s * 0.5, s * 0.1), QPointF(s * 0.5, s * 0.62));
        p.drawPolyline(QPolygonF({QPointF(s * 0.33, s * 0.26), QPointF(s * 0.5, s * 0.1), QPointF(s * 0.67, s * 0.26)}));
    } else if (name == QLatin1String("trash")) {
        p.drawLine(QPointF(s * 0.15, s * 0.25), QPointF(s * 0.85, s * 0.25));
        p.drawLine(QPointF(s * 0.4, s * 0.12), QPointF(s * 0.6, s * 0.12));
        p.drawPolyline(QPolygonF({QPointF(s * 0.24, s * 0.25), QPointF(s * 0.3, s * 0.88), QPointF(s * 0.7, s * 0.88),
                                  QPointF(s * 0.76, s * 0.25)}));
    }
}
} // namespace

QIcon Symbols::icon(const QString &name, const QColor &color, int size)
{
    // Without a QGuiApplication the ratio falls back to 1. Otherwise a 16-unit icon at ratio 2
    // gets a 32 × 32 pixmap.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * dpr);
    // With the ratio set, the painter works in logical units, so draw receives the requested size
    // rather than the pixel size.
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's contents are undefined, so it is cleared first; this also gives the clear
    // composition mode a transparent background to expose.
    pixmap.fill(Qt::transparent);
    {
        // The painter lives in its own scope so painting has ended before the pixmap is wrapped in
        // the icon.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, name, color, size);
    }
    return QIcon(pixmap);
}
