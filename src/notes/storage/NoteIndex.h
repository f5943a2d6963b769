#pragma once

#include "notes/storage/FolderCase.h"
#include "notes/storage/NoteIndexEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The index file as a scan of the notes folder uses it: the identifiers in
// the index's order, and the identifier each file name gives, looked up by
// the folder's way of comparing names.
class NoteIndex
{
public:
    NoteIndex() = default;
    // The index in `data`, all or nothing as NoteIndexEntry::decode() reads
    // it; `names` gives the keys of its file names.
    static NoteIndex decode(const QByteArray &data, const FolderCase &names = {});
    static NoteIndex of(const QList<NoteIndexEntry> &entries, const FolderCase &names = {});

    qsizetype size() const { return m_ids.size(); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    // Every entry's identifier, in the index's order.
    const QList<QUuid> &ids() const { return m_ids; }
    QList<QUuid> takeIds() { return std::exchange(m_ids, {}); }

    // The identifier of the first entry whose file name has this key (see
    // FolderCase::key()); none when no entry has.
    std::optional<QUuid> idOf(const QString &key) const;

private:
    void append(const QUuid &id, const QString &key);

    QList<QUuid> m_ids;
    QHash<QString, QUuid> m_idByKey;
};
