/*
 * Draws plain text elided to the contents rectangle, with the mode chosen at construction, and
 * lets layouts shrink it to zero width.
 */
#include "app/common/ElidingLabel.h"

#include <QPainter>

ElidingLabel::ElidingLabel(Qt::TextElideMode mode, QWidget *parent)
    : QLabel(parent)
    , m_mode(mode)
{
    setTextFormat(Qt::PlainText);
}

QString ElidingLabel::shownText() const
{
    return fontMetrics().elidedText(text(), m_mode, std::max(0, contentsRect().width()));
}

QSize ElidingLabel::minimumSizeHint() const
{
    // Zero width lets a row squeeze the label; QLabel's height keeps one line.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), int(alignment()), shownText());
}
