#pragma once

#include "notes/storage/FolderCase.h"
#include "notes/storage/NoteIndexEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <vector>

// The index file as a scan of the notes folder uses it: the identifiers in
// the index's order, and the identifier each file name gives, looked up by
// the folder's way of comparing names. Held in a few blocks (the keys of all
// names in one text, one table to find them) rather than a text and a table
// node per entry, so that a large index costs little while the notes are
// read, and leaves no scattered gaps behind once it is dropped.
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
    std::optional<QUuid> idOf(QStringView key) const;

private:
    void append(const QUuid &id, const QString &key);
    // Builds the table once every entry is in.
    void index();
    QStringView key(qsizetype i) const;

    QList<QUuid> m_ids;
    QString m_keys;                 // every entry's key, one after another
    std::vector<quint32> m_keyEnds; // where each entry's key ends in m_keys
    // Open addressing by the key's hash: 1 + the first entry with a key, or 0.
    std::vector<quint32> m_slots;
};
