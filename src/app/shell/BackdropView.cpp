#include "app/shell/BackdropView.h"

#include "platform/Compositor.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QWindow>

#include <algorithm>
#include <cmath>

BackdropView::BackdropView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void BackdropView::setStyle(const BackdropStyle &style)
{
    m_style = style;
    applyBackdrop();
    update();
}

void BackdropView::setBlurRadius(double radius)
{
    m_blurRadius = radius;
    applyBackdrop();
}

void BackdropView::applyBackdrop()
{
    QWidget *top = window();
    const bool want = m_style.blurBehind && m_blurRadius > 0;
    if (!top || !top->windowHandle()) {
        m_blurApplied = false;
        return;
    }
    m_blurApplied = Compositor::current().setBlurBehind(top->windowHandle(), want) && want;
}

bool BackdropView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WinIdChange:
    case QEvent::ParentChange:
        applyBackdrop();
        break;
    case QEvent::PaletteChange:
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

const QImage &BackdropView::grainTexture()
{
    static const QImage texture = makeGrainTexture();
    return texture;
}

QImage BackdropView::makeGrainTexture()
{
    QImage image(128, 128, QImage::Format_ARGB32);
    if (image.isNull()) {
        // A stand-in symbol that does the same job: a faint circle.
        QImage circle(128, 128, QImage::Format_ARGB32_Premultiplied);
        circle.fill(Qt::transparent);
        QPainter painter(&circle);
        painter.setPen(Qt::white);
        painter.drawEllipse(circle.rect().adjusted(8, 8, -8, -8));
        return circle;
    }
    QRandomGenerator *random = QRandomGenerator::system();
    for (int y = 0; y < 128; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < 128; ++x) {
            const int white = int(random->bounded(256)); // 0…255 inclusive
            line[x] = qRgba(white, white, white, 255);
        }
    }
    return image;
}

bool BackdropView::layersAreCurrent(qreal dpr) const
{
    return !m_layers.image.isNull() && m_layers.size == size() && m_layers.dpr == dpr && m_layers.style == m_style
        && m_layers.palette == palette();
}

void BackdropView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Blending the grain and the highlight over the whole view is most of
    // a repaint's cost, and a keystroke repaints part of the view: the
    // layers are drawn once and copied until what they depend on changes.
    // Copied pixel for pixel only where the view maps onto whole device
    // pixels at one scale; anything else is drawn directly.
    const QTransform toDevice = painter.deviceTransform();
    const qreal dpr = toDevice.m11();
    if (toDevice.type() > QTransform::TxScale || dpr <= 0 || toDevice.m22() != dpr
        || toDevice.dx() != std::round(toDevice.dx()) || toDevice.dy() != std::round(toDevice.dy())) {
        ++m_layerRenders;
        paintLayers(painter, rect(), m_style, palette().color(QPalette::Window));
        return;
    }
    if (!layersAreCurrent(dpr)) {
        const QColor background = palette().color(QPalette::Window);
        // In the format of the window's pixels (opaque without a
        // compositor), so that the copy is a plain copy of memory.
        QImage image(size() * dpr,
                     m_style.opaqueBase ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            QPainter layers(&image);
            paintLayers(layers, rect(), m_style, background);
        }
        m_layers = Layers{image, size(), dpr, m_style, palette()};
        ++m_layerRenders;
    }
    // The copy replaces what lies below, as the layers' opaque or clear
    // base does.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), m_layers.image);
}

void BackdropView::paintLayers(QPainter &painter, const QRect &area, const BackdropStyle &style,
                               const QColor &background)
{
    painter.save();

    // Without a compositor (or where it cannot show translucent pixels) the
    // base is opaque so the text above stays readable.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (style.opaqueBase) {
        QColor base = background;
        base.setAlphaF(1.0);
        painter.fillRect(area, base);
    } else {
        painter.fillRect(area, Qt::transparent);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    QColor tint = background;
    tint.setAlphaF(std::clamp(style.tintOpacity, 0.0, 1.0));
    painter.fillRect(area, tint);

    if (style.glassLayer) {
        // A light sheen standing in for the glass material: brighter at the
        // top, fading towards the bottom.
        // Half as strong over a dark background, where white shows more.
        const int strength = background.lightness() < 128 ? 1 : 2;
        QLinearGradient sheen(area.topLeft(), area.bottomLeft());
        sheen.setColorAt(0, QColor(255, 255, 255, 13 * strength));
        sheen.setColorAt(1, QColor(255, 255, 255, 4 * strength));
        painter.fillRect(area, sheen);
    }

    QLinearGradient highlight(0, 0, 0, highlightHeight);
    highlight.setColorAt(0, QColor(255, 255, 255, int(0.12 * 255 + 0.5)));
    highlight.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setCompositionMode(QPainter::CompositionMode_SoftLight);
    painter.fillRect(QRect(0, 0, area.width(), highlightHeight), highlight);

    painter.setCompositionMode(QPainter::CompositionMode_Overlay);
    painter.setOpacity(grainOpacity);
    static const QPixmap grain = QPixmap::fromImage(grainTexture());
    painter.drawTiledPixmap(area, grain);
    painter.restore();
}
