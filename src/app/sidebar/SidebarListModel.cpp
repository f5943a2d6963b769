/*
 * Keeps the sidebar's rows as two parallel arrays, each row's note id and that note's index in the
 * notes manager's list, and tells Qt's views each change. refresh() rebuilds both arrays through
 * SidebarFilter, and setRows() compares old and new ids to send an insert, remove, single move or
 * reset. noteChanged() instead updates one row in place, placing it by binary search, and batches
 * its dataChanged() through the edit timer into tellEdited(). A list change is taken in at once in
 * manual order with no search, else after the refresh timer, and while that timer runs single-note
 * changes are skipped. rowOf() and positionOf() cache their last answer, and every step that
 * changes the rows clears the row cache.
 */
#include "app/sidebar/SidebarListModel.h"

#include "notes/model/NotesManager.h"

#include <algorithm>

SidebarListModel::SidebarListModel(NotesManager *notes, QObject *parent)
    : QAbstractListModel(parent), m_notes(notes)
{
    // noteChanged() starts this timer only when it is idle, so all edits within one interval end
    // in a single tellEdited().
    m_editTimer.setSingleShot(true);
    m_editTimer.setInterval(editIntervalMs);
    connect(&m_editTimer, &QTimer::timeout, this, &SidebarListModel::tellEdited);
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(refreshIntervalMs);
    // true, because the deferred list change may also have changed the notes' own data.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { refresh(true); });
    // Without a manager the model keeps no rows, and refresh() finds none.
    if (!notes)
        return;
    connect(notes, &NotesManager::noteChanged, this, &SidebarListModel::noteChanged);
    connect(notes, &NotesManager::notesChanged, this, [this] {
        // In manual order with no search the rows are the list itself, and
        // following it costs next to nothing.
        if (m_query.isEmpty() && !SidebarFilter::sorts(m_sort))
            refresh(true);
        else if (!m_refreshTimer.isActive())
            m_refreshTimer.start();
    });
}

int SidebarListModel::rowCount(const QModelIndex &parent) const
{
    // The end zone is one extra row after the notes: 3 notes with the end zone give 4 rows, the
    // end zone at row 3.
    return parent.isValid() ? 0 : int(m_ids.size()) + (m_endZone ? 1 : 0);
}

QVariant SidebarListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Asked of every row, true only for the end zone; noteAt() gives null there, so the other
    // roles give nothing.
    if (role == IsEndZoneRole)
        return index.row() == m_ids.size();
    const Note *note = noteAt(index.row());
    if (!note)
        return {};
    switch (role) {
    case Qt::DisplayRole: return note->title();
    case Qt::AccessibleTextRole: return note->title();
    default: return {};
    }
}

Qt::ItemFlags SidebarListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // The end zone takes drops but can't be dragged or selected.
    if (index.row() == m_ids.size())
        return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

const Note *SidebarListModel::noteAt(int row) const
{
    // m_notes is a QPointer, so a deleted manager reads as null here.
    if (!m_notes || row < 0 || row >= m_ids.size())
        return nullptr;
    const qsizetype at = positionOf(m_ids.at(row), row);
    return at < 0 ? nullptr : &m_notes->notes().at(at);
}

void SidebarListModel::show(const QString &search, const QString &sortRaw, bool endZone)
{
    const QString query = SidebarFilter::query(search);
    // A waiting list change, or no rows yet, also makes the rows be worked out again with search
    // and sort unchanged.
    if (query != m_query || sortRaw != m_sort || m_refreshTimer.isActive() || m_ids.isEmpty()) {
        m_query = query;
        m_sort = sortRaw;
        refresh(false);
    }
    // Done after the rows, so the end zone row is placed at the new note count.
    setEndZone(endZone);
}

void SidebarListModel::refresh(bool notesChanged)
{
    m_refreshTimer.stop();
    // The cached list position may be stale after a change of the list.
    m_lastPosition = -1;
    QList<QUuid> ids;
    std::vector<qsizetype> positions;
    if (m_notes) {
        const QList<Note> &notes = m_notes->notes();
        positions = m_filter.visiblePositions(notes, m_query, m_sort);
        ids.reserve(qsizetype(positions.size()));
        for (qsizetype at : positions)
            ids.append(notes.at(at).id);
    }
    setRows(std::move(ids), std::move(positions), notesChanged);
}

void SidebarListModel::setRows(QList<QUuid> ids, std::vector<qsizetype> positions, bool notesChanged)
{
    // The rows that stay as they were at either end, and what lies between.
    const qsizetype before = m_ids.size(), after = ids.size();
    // Example: old [A,B,C,D], new [A,C,B,D] gives head 1, tail 1, gone 2, come 2; B went from row
    // 1 to below C, the "moved down" case, with destination 3.
    qsizetype head = 0;
    while (head < std::min(before, after) && m_ids.at(head) == ids.at(head))
        ++head;
    qsizetype tail = 0;
    // Capped at the shorter length less head, so head and tail never count one row twice.
    while (tail < std::min(before, after) - head && m_ids.at(before - 1 - tail) == ids.at(after - 1 - tail))
        ++tail;
    const qsizetype gone = before - head - tail, come = after - head - tail;
    auto same = [&](qsizetype from, qsizetype to, qsizetype count) {
        return std::equal(m_ids.cbegin() + from, m_ids.cbegin() + from + count, ids.cbegin() + to);
    };
    auto take = [&] {
        m_lastRowID = QUuid();
        m_ids = std::move(ids);
        m_positions = std::move(positions);
    };
    if (gone == 0 && come == 0) {
        take();
    } else if (gone == 0) {
        beginInsertRows({}, int(head), int(head + come - 1));
        take();
        endInsertRows();
    } else if (come == 0) {
        beginRemoveRows({}, int(head), int(head + gone - 1));
        take();
        endRemoveRows();
    } else if (gone == come && gone > 1 && m_ids.at(head) == ids.at(head + come - 1) && same(head + 1, head, gone - 1)) {
        // One note moved down.
        beginMoveRows({}, int(head), int(head), {}, int(head + gone));
        take();
        endMoveRows();
    } else if (gone == come && gone > 1 && m_ids.at(head + gone - 1) == ids.at(head) && same(head, head + 1, gone - 1)) {
        // One note moved up.
        beginMoveRows({}, int(head + gone - 1), int(head + gone - 1), {}, int(head));
        take();
        endMoveRows();
    } else {
        // No smaller change fits; a reset repaints every row, so the dataChanged() below is
        // skipped.
        beginResetModel();
        take();
        endResetModel();
        return;
    }
    if (notesChanged && !m_ids.isEmpty())
        emit dataChanged(index(0), index(int(m_ids.size()) - 1));
}

void SidebarListModel::setEndZone(bool endZone)
{
    if (endZone == m_endZone)
        return;
    // The end zone row always sits right after the notes.
    const int row = int(m_ids.size());
    if (endZone) {
        beginInsertRows({}, row, row);
        m_endZone = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        m_endZone = false;
        endRemoveRows();
    }
}

qsizetype SidebarListModel::rowOf(const QUuid &id) const
{
    // A cached row is used only while it still holds the id; a cached -1 stays until a change of
    // the rows clears m_lastRowID.
    if (m_lastRowID != id || (m_lastRow >= 0 && (m_lastRow >= m_ids.size() || m_ids.at(m_lastRow) != id))) {
        m_lastRowID = id;
        m_lastRow = m_ids.indexOf(id);
    }
    return m_lastRow;
}

qsizetype SidebarListModel::positionOf(const QUuid &id, qsizetype row) const
{
    // Callers check m_notes first; this dereferences it unchecked.
    const QList<Note> &notes = m_notes->notes();
    auto holds = [&](qsizetype at) { return at >= 0 && at < notes.size() && notes.at(at).id == id; };
    // The row's stored position is checked against the list, since a list change can leave it
    // pointing at another note.
    if (row >= 0 && holds(m_positions[size_t(row)]))
        return m_positions[size_t(row)];
    if (m_lastID == id && holds(m_lastPosition))
        return m_lastPosition;
    // Only until the rows are worked out again after a change of the list,
    // or for a note that no row shows.
    for (qsizetype at = 0; at < notes.size(); ++at) {
        if (notes.at(at).id == id) {
            m_lastID = id;
            m_lastPosition = at;
            return at;
        }
    }
    return -1;
}

qsizetype SidebarListModel::placeOf(const Note &note, qsizetype position, qsizetype ownRow)
{
    const QList<Note> &notes = m_notes->notes();
    // The rows stand in the order, so the first row that the note comes
    // before is found by halving.
    qsizetype low = 0, high = m_ids.size() - (ownRow >= 0 ? 1 : 0);
    // Indexes count the rows without ownRow; those at or after it shift up by one. With 4 rows and
    // ownRow 1, high is 3 and middle 1 reads row 2.
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        const qsizetype row = ownRow >= 0 && middle >= ownRow ? middle + 1 : middle;
        const qsizetype at = m_positions[size_t(row)];
        // isBefore() breaks ties by list position, so notes with equal keys keep list order.
        if (m_filter.isBefore(note, position, notes.at(at), at, m_sort))
            high = middle;
        else
            low = middle + 1;
    }
    // The index among the other rows, which is the note's row once it is moved there.
    return low;
}

void SidebarListModel::noteChanged(const QUuid &id)
{
    // A change of the list is still to be taken in: working out every row
    // takes this one in too.
    if (!m_notes || m_refreshTimer.isActive())
        return;
    const qsizetype row = rowOf(id);
    const qsizetype position = positionOf(id, row);
    if (position < 0)
        return;
    const Note &note = m_notes->notes().at(position);
    // An empty query lists every note, so only a search can drop the row.
    if (!m_query.isEmpty() && !SidebarFilter::matches(note, m_query)) {
        if (row >= 0) {
            beginRemoveRows({}, int(row), int(row));
            m_lastRowID = QUuid();
            m_ids.removeAt(row);
            m_positions.erase(m_positions.begin() + row);
            endRemoveRows();
        }
        return;
    }
    const qsizetype place = placeOf(note, position, row);
    if (row < 0) {
        beginInsertRows({}, int(place), int(place));
        m_lastRowID = QUuid();
        m_ids.insert(place, id);
        m_positions.insert(m_positions.begin() + place, position);
        endInsertRows();
        return;
    }
    if (place != row) {
        // Qt's destination for a downward move is one past the target row.
        beginMoveRows({}, int(row), int(row), {}, int(place > row ? place + 1 : place));
        m_lastRowID = QUuid();
        m_ids.move(row, place);
        if (place > row)
            std::rotate(m_positions.begin() + row, m_positions.begin() + row + 1, m_positions.begin() + place + 1);
        else
            std::rotate(m_positions.begin() + place, m_positions.begin() + row, m_positions.begin() + row + 1);
        endMoveRows();
    }
    // Marked even when moved, as the moved row's title or time may read otherwise too.
    m_edited.insert(id);
    if (!m_editTimer.isActive())
        m_editTimer.start();
}

void SidebarListModel::tellEdited()
{
    m_editTimer.stop();
    // The set is emptied before the signals, so edits they cause start a new batch.
    const QSet<QUuid> edited = std::exchange(m_edited, {});
    for (const QUuid &id : edited) {
        const qsizetype row = rowOf(id);
        // A note no longer in the rows gets no signal.
        if (row >= 0)
            emit dataChanged(index(int(row)), index(int(row)));
    }
}
