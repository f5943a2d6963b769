/*
 * Paints each sidebar cell from the model's note and the sidebar's state. The notes manager's
 * current note decides which card is selected. The sidebar's drop target id, or its drop-at-end
 * flag, decides where the insertion indicator goes. Each painted card reports its modification
 * time to the sidebar's relative-time clock, so the clock can wake when that text next changes.
 * The trailing end-zone cell has no card, only the indicator while a drop would land at the end.
 */
#include "app/sidebar/NoteRowDelegate.h"

#include "app/sidebar/RelativeTimeClock.h"

#include "app/sidebar/NoteRow.h"
#include "app/sidebar/SidebarListModel.h"
#include "app/sidebar/SidebarView.h"
#include "notes/model/NotesManager.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The insertion indicator: a 2 px capsule in the accent colour, inset 6 px
// from the sides, 5 px above the edge it is laid on (in the 8 px gap).
void paintInsertionIndicator(QPainter *p, const QRect &rowRect, const QPalette &palette)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Top at the edge minus 6 and 2 px tall centres the capsule 5 px above the edge; 6 px in from
    // each side makes it 12 px narrower than the row.
    const QRectF bar(rowRect.left() + 6, rowRect.top() - 5 - 1, rowRect.width() - 12, 2);
    QPainterPath capsule;
    capsule.addRoundedRect(bar, 1, 1);
    p->fillPath(capsule, palette.color(QPalette::Link));
    p->restore();
}
} // namespace

NoteRowDelegate::NoteRowDelegate(SidebarView *sidebar, SidebarListModel *model)
    : QStyledItemDelegate(sidebar), m_sidebar(sidebar), m_model(model)
{
}

int NoteRowDelegate::gapAbove(int row)
{
    return row == 0 ? SidebarView::listTopPadding : SidebarView::rowSpacing;
}

QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(SidebarListModel::IsEndZoneRole).toBool())
        return {0, gapAbove(index.row()) + SidebarView::endZoneHeight};
    // The row height is computed once and again only when the option's font differs from the one
    // it was measured with.
    if (m_rowHeight == 0 || option.font != m_heightFont) {
        m_heightFont = option.font;
        m_rowHeight = NoteRow::height(option.font);
    }
    return {0, gapAbove(index.row()) + m_rowHeight};
}

void NoteRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(SidebarListModel::IsEndZoneRole).toBool()) {
        QRect top = option.rect.adjusted(0, gapAbove(index.row()), 0, 0);
        if (m_sidebar->dropAtEnd())
            paintInsertionIndicator(p, top, m_sidebar->palette());
        return;
    }
    const Note *note = m_model->noteAt(index.row());
    // A row the model has no note for is left blank.
    if (!note)
        return;
    const QRect card = option.rect.adjusted(0, gapAbove(index.row()), 0, 0);
    NoteRow row;
    row.note = *note;
    row.title = note->title();
    const auto current = m_sidebar->notesManager() ? m_sidebar->notesManager()->currentNote() : std::nullopt;
    // Selected only when a notes manager exists and its current note has this note's id.
    row.isSelected = current && current->id == note->id;
    // The sidebar's palette: the list's own has a transparent base.
    const QPalette palette = m_sidebar->palette();
    RelativeTimeClock *clock = m_sidebar->relativeTimeClock();
    // Reading the time once makes the drawn text and the deadline given to the clock refer to the
    // same instant.
    const QDateTime now = clock->now();
    row.paint(p, card, palette, option.font, now);
    clock->rowDrawn(note->modifiedAt, now);
    if (m_sidebar->dropTargetID() == note->id)
        paintInsertionIndicator(p, card, palette);
}
