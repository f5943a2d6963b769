#include "notes/storage/NoteIndex.h"

#include <QHashFunctions>

NoteIndex NoteIndex::decode(const QByteArray &data, const FolderCase &names)
{
    NoteIndex index;
    if (NoteIndexEntry::forEachPlainEntry(data, [&](const QUuid &id, QByteArrayView file) {
            index.append(id, names.key(QString::fromUtf8(file)));
        })) {
        index.index();
        return index;
    }
    return of(NoteIndexEntry::decodeWithJsonDocument(data), names);
}

NoteIndex NoteIndex::of(const QList<NoteIndexEntry> &entries, const FolderCase &names)
{
    NoteIndex index;
    index.m_ids.reserve(entries.size());
    index.m_keyEnds.reserve(size_t(entries.size()));
    for (const NoteIndexEntry &entry : entries)
        index.append(entry.id, names.key(entry.file));
    index.index();
    return index;
}

void NoteIndex::append(const QUuid &id, const QString &key)
{
    m_ids.append(id);
    m_keys.append(key);
    m_keyEnds.push_back(quint32(m_keys.size()));
}

QStringView NoteIndex::key(qsizetype i) const
{
    const quint32 start = i == 0 ? 0 : m_keyEnds[size_t(i) - 1];
    return QStringView(m_keys).sliced(start, m_keyEnds[size_t(i)] - start);
}

void NoteIndex::index()
{
    m_ids.squeeze();
    m_keys.squeeze();
    m_keyEnds.shrink_to_fit();
    // At most half full, so that a lookup probes few slots.
    size_t capacity = 16;
    while (capacity < 2 * m_keyEnds.size())
        capacity *= 2;
    m_slots.assign(capacity, 0);
    const size_t mask = capacity - 1;
    for (qsizetype i = 0; i < size(); ++i) {
        const QStringView k = key(i);
        for (size_t s = qHash(k) & mask;; s = (s + 1) & mask) {
            if (m_slots[s] == 0) {
                m_slots[s] = quint32(i + 1);
                break;
            }
            if (key(m_slots[s] - 1) == k)
                break; // an earlier entry has this name: the first one wins
        }
    }
}

std::optional<QUuid> NoteIndex::idOf(QStringView key) const
{
    if (m_slots.empty())
        return std::nullopt;
    const size_t mask = m_slots.size() - 1;
    for (size_t s = qHash(key) & mask; m_slots[s] != 0; s = (s + 1) & mask)
        if (this->key(m_slots[s] - 1) == key)
            return m_ids.at(m_slots[s] - 1);
    return std::nullopt;
}
