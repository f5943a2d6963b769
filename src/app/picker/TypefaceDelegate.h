#pragma once

#include <QStyledItemDelegate>

// Draws the rows of the typeface picker's list from the model's roles
// (TypefacePicker::KindRole and the others): a section header in small
// secondary capitals, or a face's name set in that face with its tag and,
// for the current face, a tinted row and a checkmark. Rows are
// TypefacePicker::rowHeight tall plus a 1-pixel gap above and below.
class TypefaceDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The font of the headers and tags: two points under the list's.
    static QFont captionFont(QFont base);
};
