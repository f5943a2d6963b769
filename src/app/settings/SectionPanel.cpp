/*
 * Paints the panel; the rectangle is inset by half a pixel so the one-pixel rim lands on whole
 * pixels instead of blurring across two.
 */
#include "app/settings/SectionPanel.h"

#include <QPainter>
#include <QPainterPath>

void SectionPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, palette().color(QPalette::Base));
    QColor rim = palette().color(QPalette::WindowText);
    rim.setAlphaF(0.08);
    p.setPen(rim);
    p.drawPath(path);
}
