#pragma once

#include "notes/storage/FolderScanner.h"
#include "notes/storage/Note.h"
#include "notes/storage/NoteFileWriter.h"

#include <QString>

// The files of the notes folder that the model itself wrote, renamed or
// removed since the last folder scan.
//
// A scan reads those files again, except one the model wrote whose identity
// is still the one the write left: its note is known without a read. The
// count of the model's own changes (and merges) tells whoever learnt
// something of the folder whether it may be out of date: a scan begun at
// another count may have read a file before the model's own write.
//
// Main thread only.
class OwnFileChanges
{
public:
    // The model wrote, renamed or removed `filename` (or, when empty, some
    // file): a scan begun before is out of date, and the file is read again.
    void touched(const QString &filename);
    // The model wrote `note`'s file, which holds `note` exactly and has
    // `identity`: a scan finds the file as it is without reading it again.
    // Always after touched() of the same name.
    void wrote(const Note &note, const NoteFileWriter::Identity &identity);
    // The list changed by a merge of the folder: what was learnt of it
    // before is out of date.
    void merged() { ++m_count; }
    // A scan took the changes in: the next one starts afresh.
    void clear();
    // The folder is another one: nothing of the last one counts.
    void folderChanged();

    // Counts the model's own changes and merges.
    quint64 count() const { return m_count; }
    const FolderScanner::Untrusted &untrusted() const { return m_untrusted; }
    const FolderScanner::OwnWrites &ownWrites() const { return m_ownWrites; }

private:
    FolderScanner::Untrusted m_untrusted;
    FolderScanner::OwnWrites m_ownWrites;
    quint64 m_count = 0;
};
