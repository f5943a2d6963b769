#pragma once

#include <QProxyStyle>

class QAbstractScrollArea;
class QScrollBar;

// Thin scroll bars without arrow buttons: a transparent track and a rounded
// thumb in the text colour at partial opacity, so the thumb reads in the
// light and the dark theme alike. Only the bars it is applied to change.
class ThinScrollBarStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr int thickness = 10;
    static constexpr int thumbWidth = 6;
    static constexpr int minimumThumbLength = 28;

    // The style shared by every thin bar (owned by the application).
    static ThinScrollBarStyle *shared();
    // Gives both bars of a scroll area the thin style.
    static void apply(QAbstractScrollArea *area);
    static void apply(QScrollBar *bar);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

private:
    explicit ThinScrollBarStyle(QStyle *base);
};
