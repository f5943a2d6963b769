/*
 * Sizes and paints the picker's list rows from the model's roles: sizeHint and paint both tell a
 * header from a face row by KindRole, and both use captionFont, so the header height reserved here
 * matches the box paint draws its text in. A face row is laid out from the right: a checkmark
 * slot, then the tag if there is one, then the name set in its own face and elided into whatever
 * width remains.
 */
#include "app/picker/TypefaceDelegate.h"

#include "app/common/Symbols.h"
#include "app/picker/TypefacePicker.h"

#include <QPainter>
#include <QPainterPath>

QSize TypefaceDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(TypefacePicker::KindRole).toInt() == TypefacePicker::HeaderKind)
        return {0, 10 + QFontMetrics(captionFont(option.font)).height() + 4};
    // Two pixels beyond rowHeight give paint its 1-pixel gap above and below the rounded fill:
    // with rowHeight 42 the item is 44 tall and the filled row is 42.
    return {0, TypefacePicker::rowHeight + 2};
}

void TypefaceDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = option.palette;
    const QRect r = option.rect;
    if (index.data(TypefacePicker::KindRole).toInt() == TypefacePicker::HeaderKind) {
        QFont f = captionFont(option.font);
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(TypefacePicker::secondaryColour(pal));
        p->drawText(r.adjusted(14, 10, -14, -4), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString().toUpper());
        p->restore();
        return;
    }
    const QRect row = r.adjusted(0, 1, 0, -1);
    const bool current = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    if (current) {
        QColor fill = TypefacePicker::tintColour(pal);
        fill.setAlphaF(0.12);
        QPainterPath path;
        path.addRoundedRect(QRectF(row), 8, 8);
        p->fillPath(path, fill);
    } else if (option.state & QStyle::State_MouseOver) {
        QColor fill = pal.color(QPalette::WindowText);
        fill.setAlphaF(0.05);
        QPainterPath path;
        path.addRoundedRect(QRectF(row), 8, 8);
        p->fillPath(path, fill);
    }
    // The checkmark slot is reserved on every row, current or not, so tags and names line up down
    // the list.
    const QRect content = row.adjusted(14, 0, -14, 0);
    // Checkmark box, 16 wide, at the right; drawn only for the current face.
    const QRect checkBox(content.right() - 15, content.top(), 16, content.height());
    if (current) {
        const QIcon check = Symbols::icon(QStringLiteral("checkmark"), TypefacePicker::tintColour(pal), 12);
        check.paint(p, QRect(checkBox.center().x() - 6, checkBox.center().y() - 6, 12, 12));
    }
    int right = checkBox.left() - 8;
    const QString tag = index.data(TypefacePicker::TagRole).toString();
    if (!tag.isEmpty()) {
        QFont f = captionFont(option.font);
        p->setFont(f);
        p->setPen(TypefacePicker::secondaryColour(pal));
        const QString text = tag.toUpper();
        const int w = QFontMetrics(f).horizontalAdvance(text);
        p->drawText(QRect(right - w, content.top(), w, content.height()), Qt::AlignRight | Qt::AlignVCenter, text);
        right -= w + 8;
    }
    const QFont face = Typeface::font(index.data(TypefacePicker::FontNameRole).toString(), 16);
    p->setFont(face);
    p->setPen(pal.color(QPalette::WindowText));
    // When the tag leaves no room, std::max holds the width at 0, so the name is elided to
    // nothing.
    const QRect nameRect(content.left(), content.top(), std::max(0, right - content.left()), content.height());
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(face).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                              nameRect.width()));
    p->restore();
}

QFont TypefaceDelegate::captionFont(QFont base)
{
    // Two points under, with a floor of 8: a 13-point list font gives 11, and a 9-point one gives
    // 8.
    base.setPointSizeF(std::max(8.0, base.pointSizeF() - 2));
    return base;
}
