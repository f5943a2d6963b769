#pragma once

#include <QProxyStyle>

class QScrollBar;

// The application's style, with scroll bars that overlay what they scroll:
// they take no room from the view, show while it scrolls (or while the
// pointer is over them) and fade out when it stops. The thumb is shaded to
// stand out from the window's colour, light or dark.
class OverlayScrollBarStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Gives the bar this style (one instance, owned by the application).
    static void apply(QScrollBar *bar);

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

private:
    OverlayScrollBarStyle();
};
