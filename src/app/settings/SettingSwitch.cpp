/*
 * Paints the switch box centred in whatever area the widget has, picking fill, outline and check
 * mark from the palette by checked and pressed state, then adds a focus ring when KeyboardFocus
 * asks for one.
 */
#include "app/settings/SettingSwitch.h"

#include "app/settings/KeyboardFocus.h"

#include <QPainter>
#include <QPainterPath>

void SettingSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // Opacity applies to everything painted after it, so the box, the mark and the ring all fade
    // together.
    if (!isEnabled())
        p.setOpacity(0.5);
    // For a 20 × 20 widget, the 16 px box starts at (2, 2).
    const QRectF box(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
    QPainterPath path;
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    if (isChecked()) {
        QColor accent = pal.color(QPalette::Highlight);
        if (isDown())
            accent = accent.darker(115);
        p.fillPath(path, accent);
        QPen pen(pal.color(QPalette::HighlightedText), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        const QPointF o = box.topLeft();
        p.drawPolyline(QPolygonF{o + QPointF(4, 8.5), o + QPointF(7, 11.5), o + QPointF(12, 5)});
    } else {
        p.fillPath(path, isDown() ? pal.color(QPalette::Button) : pal.color(QPalette::Base));
        p.setPen(QPen(pal.color(QPalette::PlaceholderText), 1));
        p.drawPath(path);
    }
    if (KeyboardFocus::showsRing(this)) {
        QColor ring = pal.color(QPalette::Highlight);
        ring.setAlphaF(0.5);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 5, 5);
    }
}
