#include "app/picker/Card.h"

#include <QPainter>
#include <QPainterPath>

Card::Card(int radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.1 * 0.4 * 2); // quaternary (~10 %) at opacity 0.4, doubled to read on a flat backdrop
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(path, fill);
}
