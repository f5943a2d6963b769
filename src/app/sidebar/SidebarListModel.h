#pragma once

#include "app/sidebar/SidebarFilter.h"
#include "notes/storage/Note.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <vector>

class NotesManager;

// The sidebar's rows: the notes that the search finds, in the stored sort
// order, then the end zone while reordering is allowed.
//
// The rows follow the notes model through the changes Qt's views know: a
// note changed in place gives dataChanged() for its row, or a single row
// moved, inserted or removed when the change moves it in the order or
// brings it into or out of the search; a change of the list itself gives
// the rows inserted, removed or moved when that is all it did, else a reset.
// An edit is placed among the rows by a binary search, never by filtering or
// sorting every note again.
class SidebarListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IsEndZoneRole = Qt::UserRole + 1 };

    // A note edited in place is told to the view at most this often: while
    // the user types, its row (title, time) follows a few times a second
    // instead of being repainted on every keystroke.
    static constexpr int editIntervalMs = 150;
    // While a search or a sort is shown, changes of the list itself are
    // taken in at most this often: each one searches or sorts every note.
    static constexpr int refreshIntervalMs = 120;

    SidebarListModel(NotesManager *notes, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The note of a row; none for the end zone, or for a row whose note left
    // the list since the rows were last worked out.
    const Note *noteAt(int row) const;
    // The number of rows that are notes (the end zone is not one).
    int noteRows() const { return int(m_ids.size()); }
    bool hasEndZone() const { return m_endZone; }

    // Shows the notes that `search` finds, ordered by `sortRaw`, with the end
    // zone below them when `endZone`.
    void show(const QString &search, const QString &sortRaw, bool endZone);

private:
    // Works every row out again; `notesChanged`: the notes' own data may
    // have changed too.
    void refresh(bool notesChanged);
    // Takes in new rows with the fewest signals that tell the change.
    void setRows(QList<QUuid> ids, std::vector<qsizetype> positions, bool notesChanged);
    void setEndZone(bool endZone);
    void noteChanged(const QUuid &id);
    // Where note `id` stands in the rows and in the notes model's list.
    qsizetype rowOf(const QUuid &id) const;
    qsizetype positionOf(const QUuid &id, qsizetype row) const;
    // The row at which the note at `position` belongs, among the rows other
    // than `ownRow` (-1: it has none).
    qsizetype placeOf(const Note &note, qsizetype position, qsizetype ownRow);
    void tellEdited();

    QPointer<NotesManager> m_notes;
    SidebarFilter m_filter;
    QString m_query;
    QString m_sort;
    // One per row: the note's identifier and its place in the notes model's
    // list (which a change of the list makes stale until the next refresh).
    QList<QUuid> m_ids;
    std::vector<qsizetype> m_positions;
    bool m_endZone = false;
    // The last note looked up, with its place in the list and its row (-1:
    // none), kept while the list and the rows stay as they are.
    mutable QUuid m_lastID;
    mutable qsizetype m_lastPosition = -1;
    mutable QUuid m_lastRowID;
    mutable qsizetype m_lastRow = -1;
    QSet<QUuid> m_edited;
    QTimer m_editTimer;
    QTimer m_refreshTimer;
};
