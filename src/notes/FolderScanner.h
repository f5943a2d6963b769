#pragma once

#include "notes/FolderCase.h"
#include "notes/Note.h"
#include "notes/NoteIndexEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

// Lists the notes folder and reads its note files, reusing what an earlier
// scan read for every file whose identity has not changed since.
//
// A file's identity is what the file system tells without opening it:
// device, inode, size, modification time and change time, both to the
// nanosecond. A file keeps its identity only while nobody writes, replaces
// or renames it, so a file whose identity is unchanged still holds the text
// that was read. Identities taken too close to the file's last change (the
// change time may not have moved for a write in the same clock tick) are
// not trusted, and such files are read again by the next scan.
//
// Reentrant and free of shared state: scans run on any thread, each on
// values of its own.
class FolderScanner
{
public:
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    // One note file as a scan saw it: its identity, whether that identity
    // may be trusted by the next scan, and the note it gave.
    struct Record {
        Stamp stamp;
        bool trusted = false;
        Note note;
    };
    // Keyed by the file's name as the file system spells it.
    using Records = QHash<QByteArray, Record>;

    struct Result {
        bool listed = false;  // false: the folder could not be listed
        QList<Note> notes;    // every readable note file, in listing order
        Records records;      // one per note of `notes`
        // The index as read by this scan: read only when a file had to be
        // read (its identifiers are needed then), and then kept for the
        // caller so that the index is parsed once.
        std::optional<QList<NoteIndexEntry>> index;
        int filesRead = 0;    // files opened and decoded by this scan
        // Paths of cloud placeholders (".name.icloud") not yet downloaded.
        QStringList placeholders;
        // Native names of the hidden entries named as this program names its
        // temporary files (".vellomar-…"), which a cut-short save may leave.
        QList<QByteArray> ownHiddenNames;
    };

    // Files the caller itself wrote, renamed or removed since the last scan:
    // native name -> the caller's text of that file name (a null text when
    // it has none at hand).
    using Untrusted = QHash<QByteArray, QString>;

    // Scans `folder`. A file whose native name is in `known` with a trusted,
    // unchanged identity and is not in `untrusted` is not read: its earlier
    // note is reused with dates taken afresh. Every other file is read as
    // readNote() tells, with identifiers from the index at `indexPath`
    // matched by the folder's way of comparing names. A note read keeps the
    // text of its file name that `untrusted`, else `known`, holds for it, so
    // that the caller's notes and the scan's go on sharing their names.
    static Result scan(const QString &folder, const QString &indexPath, const Records &known = {},
                       const Untrusted &untrusted = {});

    // Reads one note file: only a regular file (not a link, a folder or
    // anything else) holding valid UTF-8. Its identifier comes from `ids` by
    // the file name's key in `names`, else from a stem that is a UUID text,
    // else is new. Dates are UTC instants.
    static std::optional<Record> readNote(const QByteArray &nativePath, const QString &filename,
                                          const QHash<QString, QUuid> &ids, const FolderCase &names);

private:
    // One note file of the listing: where its name lies in the block of
    // names, what the listing tells of it, and what a look at it decided.
    struct Listed {
        enum Verdict : quint8 { Read, Reuse, Skip };
        qsizetype offset = 0;
        qsizetype length = 0;
        unsigned char type = 0; // DT_REG, DT_UNKNOWN, ...
        quint64 inode = 0;
        Verdict verdict = Read;
        const Record *known = nullptr; // the record reused, for Reuse
        bool lookedAt = false;
    };
    // Decides for every listed file whether its known record is reused, the
    // file is read, or it is no note file at all; the note of a record
    // reused goes to `reused` at the file's place in the listing.
    static void lookAtListed(int dirFd, const QByteArray &names, std::vector<Listed> &listed, const Records &known,
                             const Untrusted &untrusted, Note *reused);

    // readNote() of a file already seen to be a regular file with `inode`:
    // a file swapped in since (another inode) is not read. `nativePath` is
    // taken relative to the folder open as `dirFd` (or AT_FDCWD). The bytes
    // are read into `buffer`, which a scan keeps from one file to the next.
    static std::optional<Record> readRegularFile(int dirFd, const char *nativePath, const QString &filename,
                                                 quint64 inode, const QHash<QString, QUuid> &ids,
                                                 const FolderCase &names, QByteArray &buffer);
};
