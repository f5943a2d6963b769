#pragma once

#include <QAbstractButton>

class QPainter;
class QVariantAnimation;

// An icon button of the glass pill: a 28 × 28 square that takes clicks
// anywhere inside it, drawing its symbol scaled to 0.96 about the centre
// while pressed and springing back to 1 on release.
class PressScaleButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr double pressedScale = 0.96;
    static constexpr int side = 28;

    explicit PressScaleButton(QWidget *parent = nullptr);

    // The symbol drawn: "plus", "sun.max.fill" or "moon.fill".
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    // The scale the symbol is drawn at now.
    double currentScale() const { return m_scale; }
    // The scale the button is heading to (0.96 while pressed, else 1).
    double targetScale() const { return isDown() ? pressedScale : 1.0; }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    void animateScale();
    void drawSymbol(QPainter &p, const QString &symbol) const;

    QString m_symbol;
    double m_scale = 1.0;
    QVariantAnimation *m_animation = nullptr;
    QString m_previousSymbol;
    double m_replaceProgress = 1.0;
    QVariantAnimation *m_replace = nullptr;
};
