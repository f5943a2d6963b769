#include "app/sidebar/SidebarListModel.h"

#include "notes/model/NotesManager.h"

SidebarListModel::SidebarListModel(QObject *parent) : QAbstractListModel(parent)
{
    m_repaint.setSingleShot(true);
    m_repaint.setInterval(repaintIntervalMs);
    QObject::connect(&m_repaint, &QTimer::timeout, this, [this] { repaintPending(); });
}

int SidebarListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size()) + (m_endZone ? 1 : 0);
}

QVariant SidebarListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const bool endZone = index.row() == m_ids.size();
    if (role == IsEndZoneRole)
        return endZone;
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
    if (index.row() == m_ids.size())
        return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

const Note *SidebarListModel::noteAt(int row) const
{
    if (!m_source || row < 0 || row >= m_ids.size())
        return nullptr;
    const QList<Note> &list = m_source->notes();
    if (m_live)
        return row < list.size() ? &list.at(row) : nullptr;
    // A filtered row is its note's position in the model's list. Until
    // the list is filtered again after the model added, removed or moved
    // notes, a row whose position now holds another note finds its own.
    const qsizetype at = m_positions.at(row);
    if (at < list.size() && list.at(at).id == m_ids.at(row))
        return &list.at(at);
    for (const Note &note : list)
        if (note.id == m_ids.at(row))
            return &note;
    return nullptr;
}

void SidebarListModel::set(const NotesManager *source, bool live, std::vector<qsizetype> positions, bool endZone)
{
    m_source = source;
    if (live || !source)
        positions.clear();
    const qsizetype count = !source ? 0 : live ? source->notes().size() : qsizetype(positions.size());
    auto noteOf = [&](qsizetype row) -> const Note & {
        return source->notes().at(live ? row : positions[size_t(row)]);
    };
    // One pass, nothing allocated: a search shown runs this a few times
    // a second while the user types.
    bool sameSequence = endZone == m_endZone && count == m_ids.size();
    for (qsizetype i = 0; sameSequence && i < count; ++i)
        sameSequence = noteOf(i).id == m_ids.at(i);
    if (!sameSequence) {
        m_repaint.stop();
        m_pending.clear();
        beginResetModel();
        m_ids.clear();
        m_stamps.clear();
        m_ids.reserve(count);
        m_stamps.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            m_ids.append(noteOf(i).id);
            m_stamps.append(stampOf(noteOf(i)));
        }
        m_live = live;
        m_positions = std::move(positions);
        m_endZone = endZone;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 stamp = stampOf(noteOf(i));
        if (stamp != m_stamps.at(i)) {
            m_stamps[i] = stamp;
            m_pending.insert(int(i));
        }
    }
    m_live = live;
    m_positions = std::move(positions);
    if (!m_pending.isEmpty() && !m_repaint.isActive())
        m_repaint.start();
}

bool SidebarListModel::noteEdited(const QUuid &id)
{
    if (!m_live || !m_source || m_source->notes().size() != m_ids.size())
        return false;
    const qsizetype row = m_ids.indexOf(id);
    if (row < 0 || m_source->notes().at(row).id != id)
        return false;
    m_stamps[row] = stampOf(m_source->notes().at(row));
    m_pending.insert(int(row));
    if (!m_repaint.isActive())
        m_repaint.start();
    return true;
}

void SidebarListModel::repaintPending()
{
    m_repaint.stop();
    const QSet<int> rows = std::exchange(m_pending, {});
    for (int row : rows) {
        if (row < m_ids.size() && m_repaintRow)
            m_repaintRow(index(row));
    }
}

qint64 SidebarListModel::stampOf(const Note &note)
{
    return qint64(note.content.identity());
}
