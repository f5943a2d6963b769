/*
 * Turns index data into a NoteIndex: decode() first walks the plain shape with
 * NoteIndexEntry::forEachPlainEntry(), keying each file name through FolderCase as it goes, and
 * falls back to a full JSON decode passed through of().
 */
#include "notes/storage/NoteIndex.h"

NoteIndex NoteIndex::decode(const QByteArray &data, const FolderCase &names)
{
    NoteIndex index;
    if (NoteIndexEntry::forEachPlainEntry(data, [&](const QUuid &id, QByteArrayView file) {
            index.append(id, names.key(QString::fromUtf8(file)));
        }))
        return index;
    // Reached when the plain walk fails; anything it already appended is dropped with the local
    // index, and the data is read afresh.
    return of(NoteIndexEntry::decodeWithJsonDocument(data), names);
}

NoteIndex NoteIndex::of(const QList<NoteIndexEntry> &entries, const FolderCase &names)
{
    NoteIndex index;
    index.m_ids.reserve(entries.size());
    index.m_idByKey.reserve(entries.size());
    for (const NoteIndexEntry &entry : entries)
        index.append(entry.id, names.key(entry.file));
    return index;
}

void NoteIndex::append(const QUuid &id, const QString &key)
{
    m_ids.append(id);
    if (!m_idByKey.contains(key)) // of two entries with one name, the first wins
        m_idByKey.insert(key, id);
}

std::optional<QUuid> NoteIndex::idOf(const QString &key) const
{
    const auto it = m_idByKey.constFind(key);
    return it != m_idByKey.cend() ? std::optional<QUuid>(*it) : std::nullopt;
}
