#include "notes/storage/NoteFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QString describeErrno(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reads a whole file; none when it cannot be opened (gone, or not a file).
std::optional<QByteArray> readAll(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    QByteArray data;
    const bool read = NoteFileWriter::readToEnd(fd, data, 64 * 1024);
    ::close(fd);
    if (!read)
        return std::nullopt;
    return data;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// renameat2 with flags; -1 and errno as the system call sets them.
int renameWithFlags(const QByteArray &from, const QByteArray &to, unsigned flags)
{
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags);
}

bool flagsUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Whether the file system of the open file `fd` tells every change of a
// file by its identity: a local one whose times have nanoseconds. Network
// and FUSE mounts may answer from cached attributes, and FAT's times are
// coarse, so files there are always read back.
bool identityTellsChanges(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x9123683EUL: // btrfs
    case 0x58465342UL: // XFS
    case 0x01021994UL: // tmpfs
    case 0xF2F52010UL: // F2FS
    case 0x2FC12FC1UL: // ZFS
    case 0xCA451A4EUL: // bcachefs
    case 0x794C7630UL: // overlayfs (containers)
        return true;
    default:
        return false;
    }
}

qint64 nanoseconds(const statx_timestamp &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The identity of `name` relative to `dirFd` (AT_FDCWD: a path; an empty
// name with AT_EMPTY_PATH: the open file `dirFd` itself).
std::optional<NoteFileWriter::Identity> identityOf(int dirFd, const char *name, int flags)
{
    struct statx sx {};
    constexpr unsigned mask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;
    if (::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, mask, &sx) != 0
        || !S_ISREG(sx.stx_mode))
        return std::nullopt;
    constexpr unsigned needed = STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
    if ((sx.stx_mask & needed) != needed)
        return std::nullopt;
    NoteFileWriter::Identity identity;
    identity.device = quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    identity.stamp.inode = sx.stx_ino;
    identity.stamp.size = qint64(sx.stx_size);
    identity.stamp.modifiedNs = nanoseconds(sx.stx_mtime);
    identity.stamp.changedNs = nanoseconds(sx.stx_ctime);
    identity.bornNs = (sx.stx_mask & STATX_BTIME) ? nanoseconds(sx.stx_btime) : 0;
    return identity;
}

// Whether two looks at one file saw it with the same contents: the same
// file, size and modification time. (A rename changes the change time
// only.)
bool sameContents(const NoteFileWriter::Identity &a, const NoteFileWriter::Identity &b)
{
    return a.device == b.device && a.stamp.inode == b.stamp.inode && a.stamp.size == b.stamp.size
        && a.stamp.modifiedNs == b.stamp.modifiedNs;
}

} // namespace

NoteFileWriter::Outcome NoteFileWriter::write(const QString &path, const QByteArray &bytes,
                                              const std::function<bool(const QByteArray &)> &expected,
                                              const std::optional<Identity> &lastWritten)
{
    const QByteArray target = QFile::encodeName(path);
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());

    // The temporary file: hidden and without the ".md" extension, so a
    // listing of the folder never takes it for a note.
    QByteArray temp = folder + "/.vellomar-save-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return {Outcome::Kind::Failed, {}, describeErrno(errno), {}};
    // Open until the end: the new file's identity is taken from it once it
    // has its name.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });

    // Keep the permissions of the file being replaced; a new file gets the
    // usual ones (0666 less the umask).
    struct stat existing {};
    mode_t mode;
    if (::stat(target.constData(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);

    if (!writeAll(fd, bytes) || ::fdatasync(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return {Outcome::Kind::Failed, {}, describeErrno(error), {}};
    }

    const bool byIdentity = identityTellsChanges(fd);
    const std::optional<Identity> beforeRename = byIdentity ? identityOf(fd, "", AT_EMPTY_PATH) : std::nullopt;
    // Written: the new file is in place. Its identity counts only when
    // nobody wrote into it since it was written (the name makes it
    // reachable to others from the rename on).
    auto written = [&] {
        Outcome outcome;
        if (beforeRename) {
            const std::optional<Identity> now = identityOf(fd, "", AT_EMPTY_PATH);
            if (now && sameContents(*now, *beforeRename))
                outcome.identity = now;
        }
        return outcome;
    };
    auto failed = [&](int error) {
        ::unlink(temp.constData());
        return Outcome{Outcome::Kind::Failed, {}, describeErrno(error), {}};
    };
    auto clash = [&](QByteArray found) {
        ::unlink(temp.constData());
        return Outcome{Outcome::Kind::Clash, std::move(found), {}, {}};
    };

    // A few rounds cover another program creating or removing the file
    // between two of the steps below.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!expected || !QFileInfo::exists(path)) {
            // The name should be free: link the new file in only if it is.
            if (renameWithFlags(temp, target, RENAME_NOREPLACE) == 0)
                return written();
            const int error = errno;
            if (error == EEXIST) {
                if (!expected)
                    return clash(readAll(target).value_or(QByteArray()));
                continue; // created meanwhile: compare it below
            }
            if (!flagsUnsupported(error))
                return failed(error);
            // No flags here: check, then rename.
            if (QFileInfo::exists(path)) {
                if (!expected)
                    return clash(readAll(target).value_or(QByteArray()));
                continue;
            }
            if (::rename(temp.constData(), target.constData()) == 0)
                return written();
            return failed(errno);
        }

        // The file this writer left there last time, untouched since: it
        // holds what `expected` accepts, and is not read. Its identity is
        // looked at before the swap (the swap itself changes its change
        // time) and the file that came out is checked to be that very file.
        std::optional<Identity> untouched;
        if (lastWritten && byIdentity) {
            const std::optional<Identity> now = identityOf(AT_FDCWD, target.constData(), 0);
            if (now && now->same(*lastWritten))
                untouched = now;
        }

        // A file is there and should hold `expected`. Swap the new file in and
        // look at what came out.
        if (renameWithFlags(temp, target, RENAME_EXCHANGE) != 0) {
            const int error = errno;
            if (error == ENOENT)
                continue; // removed meanwhile: write it as a new file
            if (!flagsUnsupported(error))
                return failed(error);
            const std::optional<QByteArray> found = readAll(target);
            if (found && !expected(*found))
                return clash(*found);
            if (::rename(temp.constData(), target.constData()) == 0)
                return written();
            return failed(errno);
        }
        // `temp` now names the previous file.
        if (untouched) {
            const std::optional<Identity> out = identityOf(AT_FDCWD, temp.constData(), 0);
            if (out && sameContents(*out, *untouched)) {
                ::unlink(temp.constData());
                return written();
            }
        }
        const std::optional<QByteArray> previous = readAll(temp);
        if (previous && expected(*previous)) {
            ::unlink(temp.constData());
            return written();
        }
        // Another program wrote the file: put its version back. Whatever it
        // did after the swap landed on `target` and is newer still, so keep
        // that instead when it is not our own file any more.
        if (renameWithFlags(temp, target, RENAME_EXCHANGE) != 0) {
            // The file was removed after the swap: the other program's
            // latest word is the removal.
            ::unlink(temp.constData());
            return Outcome{Outcome::Kind::Clash, previous.value_or(QByteArray()), {}, {}};
        }
        const std::optional<QByteArray> displaced = readAll(temp);
        if (displaced && *displaced != bytes) {
            // A newer outside version had replaced ours: it goes back in place.
            if (renameWithFlags(temp, target, RENAME_EXCHANGE) == 0) {
                ::unlink(temp.constData());
                return Outcome{Outcome::Kind::Clash, *displaced, {}, {}};
            }
        }
        ::unlink(temp.constData());
        return Outcome{Outcome::Kind::Clash, previous.value_or(QByteArray()), {}, {}};
    }
    return failed(EBUSY);
}

bool NoteFileWriter::readToEnd(int fd, QByteArray &bytes, qsizetype sizeHint)
{
    // One byte more than expected, so that reaching the end needs no
    // second allocation when the hint is right.
    bytes.resize(std::max<qsizetype>(sizeHint, 0) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        filled += n;
    }
    bytes.truncate(filled);
    return true;
}
