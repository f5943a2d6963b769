/*
 * Draws each theme segment itself: a rounded rectangle filled with the selection colour when
 * checked and the button colour otherwise, darkened while pressed, with a Mid rim and centred
 * text.
 */
#include "app/settings/ThemeSegment.h"

#include "app/settings/KeyboardFocus.h"

#include <QPainter>
#include <QPainterPath>

ThemeSegment::ThemeSegment(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
    setCheckable(true);
    setMinimumWidth(narrowest);
}

QSize ThemeSegment::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Text width plus 16 of padding, never under narrowest: 40 px of text still gives 64, and 70
    // gives 86.
    return {std::max(narrowest, metrics.horizontalAdvance(text()) + 16), metrics.height() + 8};
}

void ThemeSegment::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const bool chosen = isChecked();
    QColor fill = pal.color(chosen ? QPalette::Highlight : QPalette::Button);
    if (isDown())
        fill = fill.darker(110);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.fillPath(path, fill);
    p.setPen(pal.color(QPalette::Mid));
    p.drawPath(path);
    // The focus ring redraws the rim in the selection colour, and only on an unchosen segment.
    if (KeyboardFocus::showsRing(this) && !chosen) {
        QColor ring = pal.color(QPalette::Highlight);
        p.setPen(QPen(ring, 1.5));
        p.drawPath(path);
    }
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                       chosen ? QPalette::HighlightedText : QPalette::ButtonText));
    p.drawText(rect(), Qt::AlignCenter, text());
}
