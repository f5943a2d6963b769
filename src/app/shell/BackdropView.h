#pragma once

#include "app/shell/BackdropStyle.h"

#include <QImage>
#include <QPalette>
#include <QWidget>

// The window's layered background, drawn under the window's content:
// the compositor's blur of what lies behind the window (where offered), a
// tint of the window background colour, an optional glass sheen, a soft
// highlight along the top and a faint tiled grain.
class BackdropView : public QWidget
{
    Q_OBJECT
public:
    explicit BackdropView(QWidget *parent = nullptr);

    BackdropStyle style() const { return m_style; }
    void setStyle(const BackdropStyle &style);

    // The blur is applied on the compositor's side; a radius of 0 removes
    // it. Re-applied whenever the view moves to a window.
    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius);
    void applyBackdrop();
    bool isBlurApplied() const { return m_blurApplied; }

    // Height of the soft-light highlight at the top, and the grain's
    // opacity.
    static constexpr int highlightHeight = 140;
    static constexpr double grainOpacity = 0.05;

    // 128 × 128 random white levels at full alpha, made once per process.
    static const QImage &grainTexture();
    static QImage makeGrainTexture();

    // Draws every layer of the backdrop over `area` with `painter`, for the
    // window background colour `background`: what one repaint shows.
    static void paintLayers(QPainter &painter, const QRect &area, const BackdropStyle &style,
                            const QColor &background);
    // How many times the layers were drawn in full (a repaint that changes
    // nothing only copies the last result).
    int layerRenders() const { return m_layerRenders; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The layers as last drawn, and what they were drawn for.
    struct Layers {
        QImage image;
        QSize size;
        qreal dpr = 0;
        BackdropStyle style;
        QPalette palette;
    };
    bool layersAreCurrent(qreal dpr) const;

    BackdropStyle m_style;
    Layers m_layers;
    int m_layerRenders = 0;
    double m_blurRadius = 20;
    bool m_blurApplied = false;
};
