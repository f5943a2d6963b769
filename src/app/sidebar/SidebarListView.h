#pragma once

#include "notes/storage/Note.h"

#include <QListView>
#include <QTimer>
#include <QUuid>

#include <optional>

class SidebarListModel;
class SidebarView;

// The sidebar's list with its pointer, keyboard and drag and drop rules: a
// click on a card opens its note, and so does a row reached with the keys
// (the arrows, Home, End, a typed title), so that the row drawn as open is
// always the note in the editor; Escape ends the search and hands the keys
// back to the text. A card pressed and moved starts a drag of the note,
// drops go to the sidebar's drop rules, and a drag held near the top or
// bottom edge scrolls the list.
class SidebarListView : public QListView
{
    Q_OBJECT
public:
    SidebarListView(SidebarView *sidebar, SidebarListModel *model);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;

private:
    QModelIndex cardAt(const QPoint &pos) const;
    void dragRow(const Note &note, QPoint grabbedAt);
    int edgeStep(const QPoint &pos) const;
    void hover(const QModelIndex &index);

    SidebarView *m_sidebar;
    SidebarListModel *m_model;
    QModelIndex m_pressed;
    QPoint m_pressPos;
    std::optional<QUuid> m_hovered;
    bool m_dragInside = false;
    QPoint m_dragPos;
    QTimer m_edgeScroll;
};
