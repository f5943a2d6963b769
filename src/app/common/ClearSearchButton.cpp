#include "app/common/ClearSearchButton.h"

#include <QPainter>

ClearSearchButton::ClearSearchButton(int symbolSize, QWidget *parent) : QToolButton(parent)
{
    setAccessibleName(QStringLiteral("Clear search"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setIconSize(QSize(symbolSize, symbolSize));
    setFixedSize(symbolSize, symbolSize);
    setVisible(false);
}

void ClearSearchButton::paintEvent(QPaintEvent *)
{
    // The symbol alone: no frame, bevel or hover fill. Drawn here rather
    // than through a style sheet, which would hold the button's colours to
    // the scheme it was made in.
    QPainter p(this);
    icon().paint(&p, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}
