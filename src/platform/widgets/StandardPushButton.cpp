/*
 * Widens a push button so its text, plus any icon and a 4-pixel gap, has horizontalPadding at each
 * side; the minimum hint equals it, so layouts cannot shrink it.
 */
#include "platform/widgets/StandardPushButton.h"

StandardPushButton::StandardPushButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

QSize StandardPushButton::sizeHint() const
{
    QSize size = QPushButton::sizeHint();
    int content = fontMetrics().horizontalAdvance(text());
    if (!icon().isNull())
        content += iconSize().width() + 4;
    size.setWidth(qMax(size.width(), content + 2 * horizontalPadding));
    return size;
}

QSize StandardPushButton::minimumSizeHint() const
{
    return sizeHint();
}
