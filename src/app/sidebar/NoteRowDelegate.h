#pragma once

#include <QFont>
#include <QStyledItemDelegate>

class SidebarListModel;
class SidebarView;

// Draws the sidebar's rows: each note's card with the gap above it, and the
// insertion indicator above the row (or the end zone) a drag hovers.
class NoteRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    NoteRowDelegate(SidebarView *sidebar, SidebarListModel *model);

    // The space above a row's card belongs to the row's cell: the list's top
    // padding above the first row, the spacing between rows above the others.
    // So the insertion indicator above any row, the first one included, is
    // drawn inside the list.
    static int gapAbove(int row);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    SidebarView *m_sidebar;
    SidebarListModel *m_model;
    mutable QFont m_heightFont;
    mutable int m_rowHeight = 0;
};
