#pragma once

#include <QLabel>

class QFontMetricsF;

// A label whose digits take equal widths, so a number that changes (a
// count, a size, a percent) does not move what stands beside it. Qt 6.4
// cannot ask a font for its tabular figures, so each ASCII digit is drawn
// centred in a cell as wide as the font's widest digit; other characters
// keep their own widths. Its text is plain text on one line.
class MonospacedDigitsLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MonospacedDigitsLabel(QWidget *parent = nullptr);

    // The width of one digit cell: the widest of "0" to "9".
    static qreal digitCell(const QFontMetricsF &metrics);
    // The width the text takes when laid out so.
    static qreal textWidth(const QFontMetricsF &metrics, const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
