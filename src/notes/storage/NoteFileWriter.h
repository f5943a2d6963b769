#pragma once

#include "notes/storage/FolderScanner.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Writes a note's file atomically without ever overwriting something the
// model has not seen.
//
// The new bytes go to a hidden temporary file in the same folder, which then
// takes the file's place. When a file was expected there, the swap is an
// atomic exchange (renameat2 RENAME_EXCHANGE): the old file comes back under
// the temporary name and is compared with what the caller expected. A
// different content (another program wrote the file in the meantime) is put
// back in place and reported as a clash, so nothing the other program wrote
// is lost however close the two writes come. When no file was expected, the
// new file is linked in only if the name is still free (RENAME_NOREPLACE).
// On file systems without these flags (some network and FUSE mounts) the
// check and the replacement are two steps, with a short window between them.
//
// A file this writer left in place is known by its identity (device,
// inode, size, modification and change times to the nanosecond): while the
// file keeps it, nobody wrote, replaced or renamed it, so it still holds
// the bytes written, and the next write over it need not read it back.
// Identities are only given on local file systems whose times have
// nanoseconds; on the others (network and FUSE mounts, FAT) attributes may
// be cached or coarse, and the file is always read back.
class NoteFileWriter
{
public:
    // A file as the file system tells it, without opening it.
    struct Identity {
        quint64 device = 0;
        FolderScanner::Stamp stamp;
        qint64 bornNs = 0; // its birth time, when the file system keeps one; else 0
        bool same(const Identity &other) const { return device == other.device && stamp == other.stamp; }
    };

    struct Outcome {
        enum class Kind {
            Written, // the file now holds the bytes
            Clash,   // the file held something else; it was left as it is
            Failed,  // nothing was written
        };
        Kind kind = Kind::Written;
        // Clash: what the file holds (the bytes that were found there).
        QByteArray found;
        // Failed: a readable description.
        QString error;
        // Written: the file's identity as this write left it, when the
        // folder's file system tells every change by it.
        std::optional<Identity> identity;
    };

    // Writes `bytes` to `path`. `expected` tells whether a content found in
    // the file is the one the caller last saw there; such a file, or no file,
    // is replaced. With no `expected` (an empty function) the name must be free.
    // `lastWritten`: the identity an earlier write gave the file, whose bytes
    // `expected` accepts; a file that still has it is replaced without
    // being read.
    static Outcome write(const QString &path, const QByteArray &bytes,
                         const std::function<bool(const QByteArray &)> &expected,
                         const std::optional<Identity> &lastWritten = std::nullopt);

    // Reads the open file `fd` to its end into `bytes` (whose storage is
    // reused), whatever size it was expected to have: `sizeHint` only sizes
    // the first read. False on a read error; the caller closes `fd`.
    static bool readToEnd(int fd, QByteArray &bytes, qsizetype sizeHint = 0);
};
