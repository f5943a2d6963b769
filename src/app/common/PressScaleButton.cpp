/*
 * Draws a symbol inside a fixed square button, with two animations driving repaints. One eases the
 * drawing scale toward targetScale() on each press and release. The other cross-fades from the
 * previous symbol to a new one given to setSymbol. paintEvent combines both, scaling about the
 * centre and painting the old symbol fading out under the new one fading in.
 */
#include "app/common/PressScaleButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

PressScaleButton::PressScaleButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFixedSize(side, side);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    m_animation = new QVariantAnimation(this);
    // A short spring: a quick move with a slight overshoot.
    m_animation->setDuration(150);
    QEasingCurve curve(QEasingCurve::OutBack);
    curve.setOvershoot(0.8);
    m_animation->setEasingCurve(curve);
    // Each animation step stores the value that paintEvent reads and asks for a repaint.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        update();
    });
    m_replace = new QVariantAnimation(this);
    m_replace->setDuration(200);
    m_replace->setStartValue(0.0);
    m_replace->setEndValue(1.0);
    m_replace->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_replace, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_replaceProgress = value.toDouble();
        update();
    });
    // One slot serves both signals, since targetScale() reads isDown() and so gives 0.96 on press
    // and 1 on release.
    connect(this, &QAbstractButton::pressed, this, &PressScaleButton::animateScale);
    connect(this, &QAbstractButton::released, this, &PressScaleButton::animateScale);
}

void PressScaleButton::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    // A new symbol replaces the old one with a short cross-fade (none for
    // the first symbol a button gets).
    m_previousSymbol = m_symbol;
    m_symbol = symbol;
    // Stopping first means a symbol change during a fade restarts from 0, fading from the symbol
    // that had just been set.
    m_replace->stop();
    if (!m_previousSymbol.isEmpty()) {
        m_replaceProgress = 0;
        m_replace->start();
    } else {
        m_replaceProgress = 1;
    }
    update();
}

void PressScaleButton::animateScale()
{
    m_animation->stop();
    // Starting from the scale drawn now makes a quick release turn back from mid-way without a
    // jump.
    m_animation->setStartValue(m_scale);
    m_animation->setEndValue(targetScale());
    m_animation->start();
}

void PressScaleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Symbols are drawn around the origin, so scaling shrinks them toward the centre: the plus's
    // ±7 becomes ±6.72 at 0.96.
    p.translate(centre);
    p.scale(m_scale, m_scale);
    // The old symbol is only drawn while a fade runs, at the opacity the new one has not yet
    // taken.
    if (m_replaceProgress < 1 && !m_previousSymbol.isEmpty()) {
        p.setOpacity(1 - m_replaceProgress);
        drawSymbol(p, m_previousSymbol);
    }
    p.setOpacity(m_replaceProgress);
    drawSymbol(p, m_symbol);
}

void PressScaleButton::drawSymbol(QPainter &p, const QString &symbol) const
{
    const QColor ink = palette().color(QPalette::WindowText);
    // Symbols drawn at the weight of a 17-point semibold glyph.
    QPen pen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // A name matching none of the three branches draws nothing.
    if (symbol == QLatin1String("plus")) {
        p.setPen(pen);
        p.drawLine(QPointF(-7, 0), QPointF(7, 0));
        p.drawLine(QPointF(0, -7), QPointF(0, 7));
    } else if (symbol == QLatin1String("sun.max.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(0, 0), 4.2, 4.2);
        p.setPen(QPen(ink, 1.9, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 8; ++i) {
            // Eight rays, 45° apart, from radius 6.8 out to 9.0, within the 14-pixel half side.
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(std::cos(a) * 6.8, std::sin(a) * 6.8), QPointF(std::cos(a) * 9.0, std::sin(a) * 9.0));
        }
    } else if (symbol == QLatin1String("moon.fill")) {
        QPainterPath disc;
        disc.addEllipse(QPointF(0, 0), 7.5, 7.5);
        QPainterPath bite;
        bite.addEllipse(QPointF(4.5, -3.5), 6.5, 6.5);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Removing the offset disc from the full disc leaves a crescent.
        p.drawPath(disc.subtracted(bite));
    }
}
