#include "app/sidebar/SidebarListView.h"

#include "app/sidebar/NoteRow.h"
#include "app/sidebar/NoteRowDelegate.h"
#include "app/sidebar/SidebarListModel.h"
#include "app/sidebar/SidebarView.h"
#include "app/common/SeeThroughBase.h"
#include "app/common/ThinScrollBarStyle.h"
#include "notes/model/NotesManager.h"
#include "platform/widgets/DragImageMask.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

SidebarListView::SidebarListView(SidebarView *sidebar, SidebarListModel *model)
    : QListView(sidebar), m_sidebar(sidebar), m_model(model)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setViewportMargins(0, 0, 0, 0);
    // A drag held near the top or bottom edge scrolls the list on, though
    // no new drag events come while the pointer stays still; the row that
    // comes under the pointer takes the indicator.
    m_edgeScroll.setInterval(30);
    connect(&m_edgeScroll, &QTimer::timeout, this, [this] {
        const int step = m_dragInside ? edgeStep(m_dragPos) : 0;
        QScrollBar *bar = verticalScrollBar();
        const int before = bar->value();
        bar->setValue(before + step);
        if (bar->value() == before) {
            m_edgeScroll.stop();
            return;
        }
        hover(indexAt(m_dragPos));
    });
    viewport()->setAutoFillBackground(false);
    SeeThroughBase::apply(this);
    ThinScrollBarStyle::apply(this);
}

void SidebarListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        m_sidebar->dismissSearch();
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    // The list selects nothing of its own: the row the keys moved to is
    // opened, and the keys stay here to move on. A move key counts also
    // where the row stays (the one row of a search, reached by Tab).
    static constexpr Qt::Key moves[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp,
                                        Qt::Key_PageDown};
    const QModelIndex now = currentIndex();
    const bool moved = now != before || std::find(std::begin(moves), std::end(moves), event->key()) != std::end(moves);
    if (!moved || !now.isValid())
        return;
    if (const Note *note = m_model->noteAt(now.row()); note && m_sidebar->notesManager()) {
        const auto &current = m_sidebar->notesManager()->currentNote();
        if (!current || current->id != note->id)
            m_sidebar->notesManager()->select(*note);
    }
}

// A list view starts a drag only from a selected item, and this list
// selects nothing: a row pressed and moved past the drag distance
// starts the drag here.
void SidebarListView::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->position().toPoint();
    m_pressed = cardAt(m_pressPos);
    QListView::mousePressEvent(event);
}

void SidebarListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) && m_pressed.isValid()
        && (at - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        const QModelIndex pressed = std::exchange(m_pressed, QModelIndex());
        if (const Note *note = m_model->noteAt(pressed.row())) {
            const Note dragged = *note;
            dragRow(dragged, m_pressPos - visualRect(pressed).topLeft());
            return;
        }
    }
    QListView::mouseMoveEvent(event);
}

void SidebarListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = cardAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid() && index == m_pressed) {
        if (const Note *note = m_model->noteAt(index.row())) {
            if (m_sidebar->notesManager()) {
                m_sidebar->notesManager()->select(*note);
                emit m_sidebar->noteOpened();
            }
        }
    }
}

void SidebarListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    const Note *note = m_model->noteAt(index.row());
    if (!note)
        return;
    QMenu *menu = m_sidebar->contextMenuFor(*note);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void SidebarListView::dragEnterEvent(QDragEnterEvent *event)
{
    m_dragInside = event->mimeData()->hasText();
    if (m_dragInside)
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarListView::dragMoveEvent(QDragMoveEvent *event)
{
    m_dragPos = event->position().toPoint();
    if (edgeStep(m_dragPos) != 0 && !m_edgeScroll.isActive())
        m_edgeScroll.start();
    const QModelIndex index = indexAt(m_dragPos);
    hover(index);
    if (event->mimeData()->hasText() && index.isValid())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarListView::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dragInside = false;
    m_edgeScroll.stop();
    hover(QModelIndex());
}

void SidebarListView::dropEvent(QDropEvent *event)
{
    m_dragInside = false;
    m_edgeScroll.stop();
    const QModelIndex index = indexAt(event->position().toPoint());
    const QStringList texts =
        event->mimeData()->hasText() ? QStringList{event->mimeData()->text()} : QStringList{};
    hover(QModelIndex());
    bool accepted = false;
    if (index.data(SidebarListModel::IsEndZoneRole).toBool()) {
        accepted = m_sidebar->dropNoteAtEnd(texts);
    } else if (const Note *note = m_model->noteAt(index.row())) {
        const Note target = *note;
        accepted = m_sidebar->dropNote(texts, target);
    }
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

// A row's height never depends on its note, so new data repaints its row alone, where QListView's own lays out every
// row on each edit; its remedies don't fit: rows differ in height (no uniform sizes), Batched layout scrolls to the top.
void SidebarListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

// The row whose card is under a point: the gap above a card belongs to
// the row's cell but not to its card.
QModelIndex SidebarListView::cardAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && pos.y() < visualRect(index).top() + NoteRowDelegate::gapAbove(index.row()))
        return {};
    return index;
}

// The payload is worked out now, when the drag starts: the note's id
// while reordering is allowed, else empty text that no drop accepts.
void SidebarListView::dragRow(const Note &note, QPoint grabbedAt)
{
    auto *mime = new QMimeData;
    mime->setText(m_sidebar->dragPayload(note));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QPixmap image = SidebarView::dragImage(note.title(), font(), m_sidebar->palette(), devicePixelRatioF());
    drag->setPixmap(image);
    const QSize imageSize = image.deviceIndependentSize().toSize();
    drag->setHotSpot(QPoint(qBound(0, grabbedAt.x(), imageSize.width() - 1),
                            qBound(0, grabbedAt.y(), imageSize.height() - 1)));
    if (m_sidebar->m_dragRunner) {
        m_sidebar->m_dragRunner(drag);
    } else {
        const DragImageMask shape(image);
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    }
    drag->deleteLater();
    // A drag that ended outside the list leaves no indicator behind.
    m_dragInside = false;
    m_edgeScroll.stop();
    hover(QModelIndex());
}

// How far a drag at this point of the viewport scrolls the list each
// tick: nothing away from the edges, faster the closer it is to one.
int SidebarListView::edgeStep(const QPoint &pos) const
{
    const int margin = 24;
    if (pos.y() < margin)
        return -(2 + (margin - pos.y()) / 2);
    if (pos.y() > viewport()->height() - margin)
        return 2 + (pos.y() - (viewport()->height() - margin)) / 2;
    return 0;
}

// One report per change of hover state, for rows and the end zone.
void SidebarListView::hover(const QModelIndex &index)
{
    const Note *note = m_model->noteAt(index.row());
    const std::optional<QUuid> id = note ? std::optional<QUuid>(note->id) : std::nullopt;
    if (id != m_hovered) {
        if (m_hovered)
            m_sidebar->updateDropTarget(*m_hovered, false);
        m_hovered = id;
        if (id)
            m_sidebar->updateDropTarget(*id, true);
    }
    const bool atEnd = index.isValid() && index.data(SidebarListModel::IsEndZoneRole).toBool();
    if (atEnd != m_sidebar->dropAtEnd())
        m_sidebar->setDropAtEnd(atEnd);
}
