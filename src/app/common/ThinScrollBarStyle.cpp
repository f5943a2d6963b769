/*
 * Replaces the scroll bar geometry and painting of a Fusion base style, leaving every other
 * control and metric to that base. One shared instance is created on first use, is owned by the
 * application, and is set on individual bars by apply(). pixelMetric fixes the bar's thickness and
 * shortest thumb. subControlRect lays out a thumb sized to the page, with no arrow buttons.
 * drawComplexControl then paints only that thumb, as a rounded, translucent bar.
 */
#include "app/common/ThinScrollBarStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

ThinScrollBarStyle::ThinScrollBarStyle(QStyle *base) : QProxyStyle(base) {}

ThinScrollBarStyle *ThinScrollBarStyle::shared()
{
    // The QPointer turns null if the style is ever destroyed, so the next call builds a fresh one
    // instead of returning a dangling pointer.
    static QPointer<ThinScrollBarStyle> style;
    if (!style) {
        style = new ThinScrollBarStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        style->setParent(qApp);
    }
    return style;
}

void ThinScrollBarStyle::apply(QAbstractScrollArea *area)
{
    apply(area->verticalScrollBar());
    apply(area->horizontalScrollBar());
}

void ThinScrollBarStyle::apply(QScrollBar *bar)
{
    if (!bar)
        return;
    // Each bar asks its style for its extent, so the new thickness only takes hold once the layout
    // reads the bar's size hint again.
    bar->setStyle(shared());
    // Hover brightens the thumb.
    bar->setAttribute(Qt::WA_Hover);
    bar->updateGeometry();
}

int ThinScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent: return thickness;
    case PM_ScrollBarSliderMin: return minimumThumbLength;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect ThinScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                         const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int thumbLength = length;
    if (range > 0) {
        // The thumb takes the visible share of the track, for example length 200, pageStep 50 and
        // range 150 give 200 * 50 / 200 = 50. qMin keeps the lower bound from exceeding a track
        // shorter than minimumThumbLength.
        const qint64 proportional = qint64(length) * bar->pageStep / (range + bar->pageStep);
        thumbLength = int(qBound(qint64(qMin(minimumThumbLength, length)), proportional, qint64(length)));
    }
    const int travel = length - thumbLength;
    // The thumb's offset runs from 0 to travel, the track left over after the thumb; with nothing
    // to scroll it stays at 0.
    const int start = range > 0 ? sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, travel,
                                                          bar->upsideDown)
                                : 0;
    auto along = [&](int from, int size) {
        return horizontal ? QRect(r.left() + from, r.top(), size, r.height())
                          : QRect(r.left(), r.top() + from, r.width(), size);
    };
    switch (sub) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
    case SC_ScrollBarFirst:
    // Empty rectangles for the arrow and jump controls mean they are neither painted nor hit by
    // clicks.
    case SC_ScrollBarLast: return {};
    case SC_ScrollBarGroove: return r;
    case SC_ScrollBarSlider: return along(start, thumbLength);
    case SC_ScrollBarSubPage: return along(0, start);
    case SC_ScrollBarAddPage: return along(start + thumbLength, length - start - thumbLength);
    default: return {};
    }
}

void ThinScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                            QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum <= bar->minimum)
        return; // nothing to scroll: no thumb
    const bool horizontal = bar->orientation == Qt::Horizontal;
    QRectF thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
    // The thumb is centred across the bar: (10 - 6) / 2 leaves 2 px on each side, and 1 px is
    // trimmed at each end.
    const qreal inset = (thickness - thumbWidth) / 2.0;
    thumb = horizontal ? thumb.adjusted(1, inset, -1, -inset) : thumb.adjusted(inset, 1, -inset, -1);
    // The darker alpha applies only while the pointer is over the thumb or the thumb is pressed.
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider)
        && (bar->state & (State_MouseOver | State_Sunken));
    QColor colour = bar->palette.color(QPalette::WindowText);
    colour.setAlphaF(active ? 0.6 : 0.42);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    const qreal radius = thumbWidth / 2.0;
    painter->drawRoundedRect(thumb, radius, radius);
    painter->restore();
}
