#include "notes/storage/FolderScanner.h"

#include "notes/storage/FileStorageService.h"
#include "notes/storage/NoteFileWriter.h"
#include "text/NoteText.h"

#include <QFile>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// How a file is looked at: the entry itself (a link is not followed, an
// automount point is not mounted), as the file system has it cached.
constexpr int lookFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;

// What tells a file's identity, and what a read also needs.
constexpr unsigned identityMask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
constexpr unsigned statxMask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;

qint64 nanoseconds(const statx_timestamp &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The device number as stat() gives it (st_dev).
quint64 deviceOf(const struct statx &sx)
{
    return quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor));
}

FolderScanner::Stamp stampOf(const struct statx &sx)
{
    FolderScanner::Stamp stamp;
    stamp.inode = sx.stx_ino;
    stamp.size = qint64(sx.stx_size);
    stamp.modifiedNs = nanoseconds(sx.stx_mtime);
    stamp.changedNs = nanoseconds(sx.stx_ctime);
    return stamp;
}

qint64 nowNs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

QDateTime dateFrom(const statx_timestamp &t)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000, Qt::UTC);
}

void setDates(Note &note, const struct statx &sx)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    note.createdAt = (sx.stx_mask & STATX_BTIME) ? dateFrom(sx.stx_btime) : now;
    note.modifiedAt = (sx.stx_mask & STATX_MTIME) ? dateFrom(sx.stx_mtime) : now;
}

bool isMarkdownName(QByteArrayView native)
{
    // The extension is what follows the last dot, unless that dot comes first.
    const qsizetype dot = native.lastIndexOf('.');
    if (dot <= 0 || native.size() - dot != 3)
        return false;
    return (native[dot + 1] | 0x20) == 'm' && (native[dot + 2] | 0x20) == 'd';
}

} // namespace

std::optional<FolderScanner::Record> FolderScanner::readNote(const QByteArray &nativePath, const QString &filename,
                                                             const QHash<QString, QUuid> &ids,
                                                             const FolderCase &names)
{
    // A link is not followed (O_NOFOLLOW); a FIFO or device is never opened
    // for reading thanks to the lstat first, and O_NONBLOCK keeps a
    // swapped-in FIFO from blocking.
    struct stat before {};
    if (::lstat(nativePath.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return std::nullopt;
    QByteArray buffer;
    const auto indexed = ids.constFind(names.key(filename));
    return readRegularFile(AT_FDCWD, nativePath.constData(), filename, quint64(before.st_ino),
                           indexed != ids.cend() ? std::optional<QUuid>(*indexed) : std::nullopt, buffer,
                           defaultTrustMargin);
}

std::optional<FolderScanner::Record> FolderScanner::readRegularFile(int dirFd, const char *nativePath,
                                                                    const QString &filename, quint64 inode,
                                                                    const std::optional<QUuid> &indexed,
                                                                    QByteArray &bytes,
                                                                    std::chrono::nanoseconds trustMargin)
{
    const qint64 startNs = nowNs();
    const int fd = ::openat(dirFd, nativePath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, statxMask, &sx) != 0 || !S_ISREG(sx.stx_mode) || sx.stx_ino != inode) {
        ::close(fd);
        return std::nullopt;
    }
    // Read to the end, whatever the size said: the file may grow meanwhile.
    const bool read = NoteFileWriter::readToEnd(fd, bytes, qsizetype(sx.stx_size));
    ::close(fd);
    if (!read)
        return std::nullopt;

    // Only valid UTF-8 is kept: a decoder that replaced bad bytes would have
    // a later save write the replacement characters back. The text is kept
    // as the file's bytes, after a byte-order mark, in a buffer of its own.
    const qsizetype mark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArrayView text = QByteArrayView(bytes).sliced(mark);
    if (!text.isValidUtf8())
        return std::nullopt;

    Record record;
    record.stamp = stampOf(sx);
    record.device = deviceOf(sx);
    // The identity is the one from before the read: a change while it was
    // read gives the file another one. Trusted only when the file's last
    // change lies clearly before the read began, so that no later write can
    // leave the change time as it was.
    record.trusted = record.stamp.changedNs < startNs - qint64(trustMargin.count());
    Note &note = record.note;
    note.filename = filename;
    if (indexed)
        note.id = *indexed;
    else if (const std::optional<QUuid> fromName = NoteIndexEntry::parseUuid(FileStorageService::stem(filename)))
        note.id = *fromName;
    else
        note.id = QUuid::createUuid();
    note.content = NoteContent::fromValidUtf8(text.toByteArray());
    note.byteOrderMark = mark > 0;
    setDates(note, sx);
    return record;
}

QHash<QByteArray, qsizetype> FolderScanner::Records::positionsByName() const
{
    QHash<QByteArray, qsizetype> positions;
    positions.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        positions.insert(m_files.at(i).name, i);
    return positions;
}

FolderScanner::Result FolderScanner::scan(const QString &folder, const QString &indexPath, const Records &known,
                                          const Untrusted &untrusted, std::chrono::nanoseconds trustMargin,
                                          const OwnWrites &own)
{
    Result result;
    if (folder.isEmpty())
        return result;
    const QByteArray nativeFolder = QFile::encodeName(folder);
    DIR *dir = ::opendir(nativeFolder.constData());
    if (!dir)
        return result;
    const int dirFd = ::dirfd(dir);
    const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    // Only files on the folder's own device are trusted (none when it
    // cannot be told).
    std::optional<quint64> device;
    if (struct statx sx {}; ::statx(dirFd, "", AT_EMPTY_PATH, STATX_TYPE, &sx) == 0)
        device = deviceOf(sx);

    // The listing first: every note file's name and what the listing tells
    // of it. While the names follow the known records one by one (a folder
    // nobody changed lists its files in the order of the last scan), each
    // known record is at the listed file's own position.
    bool following = true;
    std::vector<Listed> listed;
    listed.reserve(size_t(known.size()));
    for (;;) {
        errno = 0;
        const dirent *d = ::readdir(dir);
        if (!d) {
            if (errno != 0)
                return Result(); // not listed: never taken as an empty folder
            break;
        }
        const QByteArrayView native(d->d_name, qsizetype(std::strlen(d->d_name)));
        if (native.startsWith('.') && native.endsWith(".icloud") && native.lastIndexOf('.') > 0)
            result.placeholders.append(folder + u'/' + QFile::decodeName(native.toByteArray()));
        if (native.startsWith(".vellomar-"))
            result.ownHiddenNames.append(native.toByteArray());
        if (!isMarkdownName(native))
            continue;
        Listed entry;
        entry.inode = quint64(d->d_ino);
        entry.type = d->d_type;
        const qsizetype at = qsizetype(listed.size());
        following = following && at < known.size() && known.name(at) == native;
        entry.name = following ? known.m_files.at(at).name : native.toByteArray();
        listed.push_back(std::move(entry));
    }
    result.listed = true;

    // Each file's known record is at its own position while the listing
    // follows the records; otherwise it is looked up by name.
    const bool samePlaces = following && qsizetype(listed.size()) == known.size();
    if (samePlaces) {
        for (size_t i = 0; i < listed.size(); ++i)
            listed[i].known = qsizetype(i);
    } else if (!known.isEmpty()) {
        const QHash<QByteArray, qsizetype> positions = known.positionsByName();
        for (Listed &entry : listed)
            entry.known = positions.value(entry.name, -1);
    }
    lookAtListed(dirFd, listed, known, untrusted, own);

    // Every file reused, each at its place: the records stay those that
    // came in, and so does their list of notes.
    if (samePlaces
        && std::all_of(listed.cbegin(), listed.cend(), [](const Listed &e) { return e.verdict == Listed::Reuse; })) {
        result.records = known;
        result.notes = known.m_notes;
        return result;
    }

    Records &records = result.records;
    records.m_device = device.value_or(0);
    records.m_files.reserve(qsizetype(listed.size()));
    records.m_notes.reserve(qsizetype(listed.size()));
    std::optional<NoteIndex> index;
    QByteArray buffer;
    std::optional<FolderCase> folderNames;
    for (const Listed &entry : listed) {
        if (entry.verdict == Listed::Skip)
            continue;
        const qsizetype k = entry.known;
        if (entry.verdict == Listed::ReuseOwn) {
            // As the caller wrote it: its text is the bytes written.
            records.m_files.append({entry.name, entry.own->stamp, true});
            records.m_notes.append(entry.own->note);
            continue;
        }
        if (entry.verdict == Listed::Reuse) {
            // The same identity: the same text and the same dates.
            records.m_files.append({entry.name, known.stamp(k), known.trusted(k)});
            records.m_notes.append(known.note(k));
            continue;
        }

        const QString filename = QFile::decodeName(entry.name);
        // A name that is not valid UTF-8 would not come back to the same
        // bytes, so saving or trashing it would miss the file: leave it alone.
        if (QFile::encodeName(filename) != entry.name)
            continue;
        if (!index) {
            // The note files just listed (each with any name that differs
            // only in case, as that is a note file too) serve the folder's
            // decision, if it is still to be made.
            folderNames = FolderCase::of(folder, [&] {
                QList<QByteArrayView> shown;
                shown.reserve(qsizetype(listed.size()));
                for (const Listed &other : listed)
                    shown.append(other.name);
                return shown;
            });
            QFile file(indexPath);
            index = file.open(QIODevice::ReadOnly) ? NoteIndex::decode(file.readAll(), *folderNames) : NoteIndex();
        }
        const std::optional<QUuid> indexed = index->idOf(folderNames->key(filename));
        const char *name = entry.name.constData();
        std::optional<Record> record = readRegularFile(dirFd, name, filename, entry.inode, indexed, buffer, trustMargin);
        // Should the listing's inode not be the file's (as on some layered
        // file systems), the file is looked at as any other.
        if (!record && !entry.lookedAt) {
            struct statx sx {};
            if (::statx(dirFd, name, lookFlags, identityMask, &sx) == 0 && S_ISREG(sx.stx_mode))
                record = readRegularFile(dirFd, name, filename, sx.stx_ino, indexed, buffer, trustMargin);
        }
        ++result.filesRead;
        if (!record)
            continue;
        const bool trusted = record->trusted && device == record->device;
        records.m_files.append({entry.name, record->stamp, trusted});
        records.m_notes.append(std::move(record->note));
    }
    // Of the index only its order is wanted now.
    if (index)
        result.indexOrder = index->takeIds();
    result.notes = records.m_notes;
    return result;
}

void FolderScanner::lookAtListed(int dirFd, std::vector<Listed> &listed, const Records &known,
                                 const Untrusted &untrusted, const OwnWrites &own)
{
    // A file is reused when its identity is what the last scan trusted; only
    // a regular file is read (a link, a folder, a FIFO or a device never). A
    // file that has to be read anyway is not looked at first when the
    // listing already tells a regular file and its inode: the read checks
    // both on the open file.
    auto lookAt = [&](int fd, Listed &entry) {
        if (const auto written = own.constFind(entry.name); written != own.cend()) {
            entry.lookedAt = true;
            struct statx sx {};
            if (::statx(fd, entry.name.constData(), lookFlags, identityMask, &sx) != 0 || !S_ISREG(sx.stx_mode)) {
                entry.verdict = Listed::Skip;
                return;
            }
            entry.inode = sx.stx_ino;
            if (deviceOf(sx) == written->device && stampOf(sx) == written->stamp) {
                entry.verdict = Listed::ReuseOwn;
                entry.own = &written.value();
            }
            return;
        }
        const qsizetype k = entry.known;
        const bool mayReuse = k >= 0 && known.trusted(k) && !untrusted.contains(entry.name);
        if (!mayReuse && entry.type == DT_REG)
            return; // read, by the listing's inode
        entry.lookedAt = true;
        struct statx sx {};
        if (::statx(fd, entry.name.constData(), lookFlags, identityMask, &sx) != 0 || !S_ISREG(sx.stx_mode)) {
            entry.verdict = Listed::Skip;
            return;
        }
        entry.inode = sx.stx_ino;
        if (mayReuse && deviceOf(sx) == known.device() && known.stamp(k) == stampOf(sx))
            entry.verdict = Listed::Reuse;
    };

    // Without earlier records only the entries the listing cannot tell as
    // regular files are looked at: too few to share.
    constexpr size_t slice = 256;
    if (listed.size() < 4 * slice || (known.isEmpty() && own.isEmpty())) {
        for (Listed &entry : listed)
            lookAt(dirFd, entry);
        return;
    }
    // Looking costs a system call per file, nearly all of it in the kernel:
    // slices of a large folder are looked at on QtConcurrent's pool at once,
    // the calling thread taking its share. Each slice opens the folder for
    // itself, as calls on one shared open folder from several threads would
    // all count references on it. Kept for the unchanged pass at 100,000
    // notes (scale: about a second of system calls in one thread).
    std::vector<size_t> starts;
    for (size_t start = 0; start < listed.size(); start += slice)
        starts.push_back(start);
    QtConcurrent::blockingMap(starts, [&](size_t start) {
        const int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const size_t end = std::min(listed.size(), start + slice);
        for (size_t i = start; i < end; ++i)
            lookAt(own >= 0 ? own : dirFd, listed[i]);
        if (own >= 0)
            ::close(own);
    });
}
