#include "app/common/ElidingComboBox.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

ElidingComboBox::ElidingComboBox(int characters, QWidget *parent)
    : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(characters);
}

QString ElidingComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return shownText(option);
}

QString ElidingComboBox::shownText(const QStyleOptionComboBox &option) const
{
    // The room the style leaves for the text: the edit field, less the one
    // pixel each side that the label is drawn inside, less an icon's place.
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    int room = field.width() - 2;
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    return option.fontMetrics.elidedText(option.currentText, Qt::ElideRight, std::max(0, room));
}

void ElidingComboBox::paintEvent(QPaintEvent *)
{
    // As QComboBox paints itself, with the text shortened to its room
    // instead of cut off in the middle of a letter.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    option.currentText = shownText(option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ElidingComboBox::showPopup()
{
    QComboBox::showPopup();
    QWidget *popup = view()->window();
    if (popup == window())
        return; // no list was opened
    // The list's frame and scroll bar: what the popup has beside the
    // entries' own room.
    const int chrome = popup->width() - view()->viewport()->width();
    int wanted = view()->sizeHintForColumn(0) + chrome;
    if (wanted <= popup->width())
        return;
    QRect place = popup->geometry();
    const QScreen *shown = popup->screen() ? popup->screen() : screen();
    const QRect available = shown ? shown->availableGeometry() : QRect(place.topLeft(), QSize(wanted, 1));
    wanted = std::min(wanted, available.width());
    // Wider toward the side the text runs to, then kept on the screen.
    if (layoutDirection() == Qt::RightToLeft)
        place.setLeft(place.right() + 1 - wanted);
    else
        place.setWidth(wanted);
    if (place.right() > available.right())
        place.moveRight(available.right());
    if (place.left() < available.left())
        place.moveLeft(available.left());
    popup->setGeometry(place);
}
