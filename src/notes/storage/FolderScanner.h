#pragma once

#include "notes/storage/FolderCase.h"
#include "notes/storage/Note.h"
#include "notes/storage/NoteIndex.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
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
    // A file's identity on its device.
    struct Stamp {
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
        quint64 device = 0;
        bool trusted = false;
        Note note;
    };
    // Everything one scan saw of the note files, for the next scan to reuse:
    // the notes it gave (in listing order, the very list of its result) and,
    // beside each, the file's native name and identity. The device is kept
    // once, the folder's: a file on another device is never trusted, so
    // every scan reads it. Copies share their data, as Qt containers do.
    class Records
    {
    public:
        Records() : m_device(0) {} // not a member initializer: scan() defaults to {} inside this class
        qsizetype size() const { return m_files.size(); }
        bool isEmpty() const { return m_files.isEmpty(); }
        QByteArrayView name(qsizetype i) const { return m_files.at(i).name; }
        Stamp stamp(qsizetype i) const { return m_files.at(i).stamp; }
        quint64 device() const { return m_device; }
        bool trusted(qsizetype i) const { return m_files.at(i).trusted; }
        void setTrusted(qsizetype i, bool trusted) { m_files[i].trusted = trusted; }
        const Note &note(qsizetype i) const { return m_notes.at(i); }
        const QList<Note> &notes() const { return m_notes; }

    private:
        friend class FolderScanner;
        struct File {
            QByteArray name;
            Stamp stamp;
            bool trusted = false;
        };
        // Every position by native name.
        QHash<QByteArray, qsizetype> positionsByName() const;
        quint64 m_device;
        QList<File> m_files;
        QList<Note> m_notes;
    };

    struct Result {
        bool listed = false;  // false: the folder could not be listed
        QList<Note> notes;    // every readable note file, in listing order
        Records records;      // one per note of `notes`, whose list is `notes`
        // The identifiers of the index in its order, as read by this scan:
        // read only when a file had to be read (its identifiers are needed
        // then), and then kept for the caller so that the index is parsed
        // once.
        std::optional<QList<QUuid>> indexOrder;
        int filesRead = 0;    // files opened and decoded by this scan
        // Paths of cloud placeholders (".name.icloud") not yet downloaded.
        QStringList placeholders;
        // Native names of the hidden entries named as this program names its
        // temporary files (".vellomar-…"), which a cut-short save may leave.
        QList<QByteArray> ownHiddenNames;
    };

    // Native names of the files the caller itself wrote, renamed or removed
    // since the last scan.
    using Untrusted = QSet<QByteArray>;

    // A note file the caller wrote itself since the last scan: the identity
    // the write left it with, and the note as the file now holds it. A file
    // that still has that identity is not read.
    struct OwnWrite {
        quint64 device = 0;
        Stamp stamp;
        Note note;
    };
    // By native name.
    using OwnWrites = QHash<QByteArray, OwnWrite>;

    // How long before a file is read its last change must lie for the
    // identity read to be trusted. Two seconds: a write in the same clock
    // tick, or within the two-second resolution of some file systems, may
    // leave the change time as it was.
    static constexpr std::chrono::nanoseconds defaultTrustMargin = std::chrono::seconds(2);

    // Scans `folder`. A file whose native name is in `known` with a trusted,
    // unchanged identity and is not in `untrusted` is not read: its earlier
    // note is reused with dates taken afresh. Every other file is read as
    // readNote() tells, with identifiers from the index at `indexPath`
    // matched by the folder's way of comparing names. A file read is trusted when its last change lies `trustMargin` or
    // more before its read. A file of `own` that still has the identity its
    // write gave it is taken from there, unread, and trusted: its bytes
    // are the ones written.
    static Result scan(const QString &folder, const QString &indexPath, const Records &known = {},
                       const Untrusted &untrusted = {},
                       std::chrono::nanoseconds trustMargin = defaultTrustMargin, const OwnWrites &own = {});

    // Reads one note file: only a regular file (not a link, a folder or
    // anything else) holding valid UTF-8. Its identifier comes from `ids` by
    // the file name's key in `names`, else from a stem that is a UUID text,
    // else is new. Dates are UTC instants.
    static std::optional<Record> readNote(const QByteArray &nativePath, const QString &filename,
                                          const QHash<QString, QUuid> &ids, const FolderCase &names);

private:
    // One note file of the listing: its native name, what the listing tells
    // of it, and what a look at it decided.
    struct Listed {
        enum Verdict : quint8 { Read, Reuse, ReuseOwn, Skip };
        QByteArray name;
        quint64 inode = 0;
        qsizetype known = -1;   // the position of its record in the known records; -1: none
        const OwnWrite *own = nullptr; // ReuseOwn: the caller's write that left the file as it is
        unsigned char type = 0; // DT_REG, DT_UNKNOWN, ...
        Verdict verdict = Read;
        bool lookedAt = false;
    };
    // Decides for every listed file whether its known record is reused, the
    // file is read, or it is no note file at all.
    static void lookAtListed(int dirFd, std::vector<Listed> &listed, const Records &known,
                             const Untrusted &untrusted, const OwnWrites &own);

    // readNote() of a file already seen to be a regular file with `inode`:
    // a file swapped in since (another inode) is not read. `nativePath` is
    // taken relative to the folder open as `dirFd` (or AT_FDCWD). The bytes
    // are read into `buffer`, which a scan keeps from one file to the next.
    // `indexed` is the identifier the index gives the file name, if any.
    static std::optional<Record> readRegularFile(int dirFd, const char *nativePath, const QString &filename,
                                                 quint64 inode, const std::optional<QUuid> &indexed,
                                                 QByteArray &buffer, std::chrono::nanoseconds trustMargin);
};
