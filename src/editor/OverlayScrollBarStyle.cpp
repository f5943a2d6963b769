#include "editor/OverlayScrollBarStyle.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionSlider>

OverlayScrollBarStyle::OverlayScrollBarStyle()
    : QProxyStyle(nullptr)
{
}

void OverlayScrollBarStyle::apply(QScrollBar *bar)
{
    static QPointer<OverlayScrollBarStyle> shared;
    if (!shared) {
        shared = new OverlayScrollBarStyle;
        shared->setParent(qApp);
    }
    bar->setStyle(shared);
}

int OverlayScrollBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                     QStyleHintReturn *returnData) const
{
    if (hint == SH_ScrollBar_Transient)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void OverlayScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                               QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The base style shades the thumb dark on a light ground and light on a
    // dark one, judging the ground by the scrolled view's base colour. The
    // text view's base is transparent (it reads as black), which gave a
    // light thumb on the light page. The bar is seen against the window's
    // colour: the judgement is made on that. Without a widget the base
    // style takes the ground from the option's palette; the fading still
    // follows the bar through the option's style object.
    QStyleOptionSlider seen = *bar;
    seen.palette.setColor(QPalette::Base, bar->palette.color(QPalette::Window));
    QProxyStyle::drawComplexControl(control, &seen, painter, nullptr);
}
