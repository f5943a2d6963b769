/*
 * Only tool buttons are drawn differently; every other control passes to the wrapped style
 * unchanged.
 */
#include "app/sidebar/ArrowlessMenuButtonStyle.h"

#include <QStyleOptionToolButton>

void ArrowlessMenuButtonStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                  QPainter *painter, const QWidget *widget) const
{
    if (const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option);
        control == CC_ToolButton && button) {
        QStyleOptionToolButton plain = *button;
        // Clearing HasMenu on a copy leaves the caller's option intact, and the base style then
        // paints no menu arrow.
        plain.features &= ~QStyleOptionToolButton::HasMenu;
        QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}
