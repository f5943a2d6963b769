/*
 * Draws the missing-folder symbol by hand with QPainter. Every coordinate is a fraction of the
 * widget's height or width, so the drawing scales with the size the constructor fixes from the
 * font.
 */
#include "app/settings/FolderSymbol.h"

#include <QPainter>
#include <QPainterPath>

FolderSymbol::FolderSymbol(QWidget *parent)
    : QWidget(parent)
{
    QFont glyph = font();
    glyph.setPointSizeF(34);
    const int h = QFontMetrics(glyph).height();
    setFixedSize(qRound(h * 1.3), h);
}

void FolderSymbol::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    const qreal w = width(), h = height();
    // At least 1.5, otherwise a sixteenth of the height: a widget 40 high gives 2.5.
    const qreal stroke = qMax<qreal>(1.5, h / 16.0);

    // Folder outline: a tab on the upper left, a rounded body below.
    QRectF body(stroke, h * 0.28, w * 0.78, h * 0.58);
    // The path starts 0.06h below the body's top and climbs to the tab. The tab rises 0.12h above
    // the body across 36% of its width and slopes back down by 44%. The path then rounds the
    // body's corners with 0.05h curves.
    QPainterPath folder;
    folder.moveTo(body.left(), body.top() + h * 0.06);
    folder.lineTo(body.left(), body.top() - h * 0.08);
    folder.quadTo(body.left(), body.top() - h * 0.12, body.left() + h * 0.05, body.top() - h * 0.12);
    folder.lineTo(body.left() + body.width() * 0.36, body.top() - h * 0.12);
    folder.lineTo(body.left() + body.width() * 0.44, body.top());
    folder.lineTo(body.right() - h * 0.05, body.top());
    folder.quadTo(body.right(), body.top(), body.right(), body.top() + h * 0.05);
    folder.lineTo(body.right(), body.bottom() - h * 0.05);
    folder.quadTo(body.right(), body.bottom(), body.right() - h * 0.05, body.bottom());
    folder.lineTo(body.left() + h * 0.05, body.bottom());
    folder.quadTo(body.left(), body.bottom(), body.left(), body.bottom() - h * 0.05);
    folder.closeSubpath();
    p.setPen(QPen(accent, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(folder);
    p.drawLine(QPointF(body.left(), body.top() + h * 0.06), QPointF(body.right(), body.top() + h * 0.06));

    // The badge: a filled circle on the lower right with a question mark
    // cut out of it.
    const qreal r = h * 0.25;
    // Inset by half a stroke so the circle and its outline end at the widget's right and bottom
    // edges.
    const QPointF centre(w - r - stroke / 2, h - r - stroke / 2);
    // A window-coloured outline separates the badge from the folder lines it overlaps.
    p.setPen(QPen(palette().color(QPalette::Window), stroke));
    p.setBrush(accent);
    p.drawEllipse(centre, r, r);
    QFont mark = font();
    mark.setBold(true);
    mark.setPixelSize(qRound(r * 1.45));
    p.setFont(mark);
    p.setPen(palette().color(QPalette::Window));
    p.drawText(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), Qt::AlignCenter, QStringLiteral("?"));
}
