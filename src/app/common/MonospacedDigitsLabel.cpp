/*
 * Lays out and paints plain text with each ASCII digit in a cell as wide as the font's widest
 * digit. textWidth and paintEvent split the text the same way, so the width used for size hints
 * and alignment matches what is drawn.
 */
#include "app/common/MonospacedDigitsLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace {
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

MonospacedDigitsLabel::MonospacedDigitsLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

qreal MonospacedDigitsLabel::digitCell(const QFontMetricsF &metrics)
{
    qreal widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(d)));
    return widest;
}

qreal MonospacedDigitsLabel::textWidth(const QFontMetricsF &metrics, const QString &text)
{
    const qreal cell = digitCell(metrics);
    qreal width = 0;
    qsizetype runStart = 0;
    // The loop runs one step past the end, so the run of non-digits after the last digit is
    // measured too. For "a1b": "a" is added at the digit, then a cell, then "b" at the end.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isDigit(text.at(i)))
            continue;
        width += metrics.horizontalAdvance(text.mid(runStart, i - runStart));
        if (i < text.size())
            width += cell;
        runStart = i + 1;
    }
    return width;
}

QSize MonospacedDigitsLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Rounded up so the hint is never narrower than the measured text; the margin counts on both
    // sides.
    const int width = int(std::ceil(textWidth(QFontMetricsF(font()), text()))) + m.left() + m.right() + 2 * margin();
    return {width, QLabel::sizeHint().height()};
}

QSize MonospacedDigitsLabel::minimumSizeHint() const
{
    // The minimum equals the hint, so a layout never clips the label below its full text.
    return sizeHint();
}

void MonospacedDigitsLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFontMetricsF metrics(font());
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = text();
    const qreal width = textWidth(metrics, shown);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = area.left();
    if (align & Qt::AlignRight)
        x = area.right() - width;
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - width) / 2;
    // Centred by default; a top or bottom alignment replaces this baseline.
    qreal baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    if (align & Qt::AlignTop)
        baseline = area.top() + metrics.ascent();
    else if (align & Qt::AlignBottom)
        baseline = area.bottom() - metrics.descent();
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const qreal cell = digitCell(metrics);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= shown.size(); ++i) {
        if (i < shown.size() && !isDigit(shown.at(i)))
            continue;
        const QString run = shown.mid(runStart, i - runStart);
        if (!run.isEmpty()) {
            p.drawText(QPointF(x, baseline), run);
            x += metrics.horizontalAdvance(run);
        }
        if (i < shown.size()) {
            const QChar digit = shown.at(i);
            // Centred in the cell: with a cell of 8 and a "1" 5 wide, the digit starts 1.5 in.
            p.drawText(QPointF(x + (cell - metrics.horizontalAdvance(digit)) / 2, baseline), QString(digit));
            x += cell;
        }
        runStart = i + 1;
    }
}
