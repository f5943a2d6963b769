#pragma once

#include <QProxyStyle>

// The sort button opens its menu on a press, like any menu button, but its
// face is the symbol alone, without the menu arrow in its corner.
class ArrowlessMenuButtonStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;
};
