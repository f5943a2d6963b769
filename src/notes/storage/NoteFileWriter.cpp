#include "notes/storage/NoteFileWriter.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace

NoteFileWriter::Outcome NoteFileWriter::write(const QString &path, const QByteArray &bytes,
                                              const std::function<bool(const QByteArray &)> &expected)
{
    const QByteArray target = QFile::encodeName(path);
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());

    // The temporary file: hidden and without the ".md" extension, so a
    // listing of the folder never takes it for a note.
    QByteArray temp = folder + "/.vellomar-save-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return {Outcome::Kind::Failed, {}, describeErrno(errno)};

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
        ::close(fd);
        ::unlink(temp.constData());
        return {Outcome::Kind::Failed, {}, describeErrno(error)};
    }
    ::close(fd);

    auto failed = [&](int error) {
        ::unlink(temp.constData());
        return Outcome{Outcome::Kind::Failed, {}, describeErrno(error)};
    };
    auto clash = [&](QByteArray found) {
        ::unlink(temp.constData());
        return Outcome{Outcome::Kind::Clash, std::move(found), {}};
    };

    // A few rounds cover another program creating or removing the file
    // between two of the steps below.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!expected || !QFileInfo::exists(path)) {
            // The name should be free: link the new file in only if it is.
            if (renameWithFlags(temp, target, RENAME_NOREPLACE) == 0)
                return {};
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
                return {};
            return failed(errno);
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
                return {};
            return failed(errno);
        }
        // `temp` now names the previous file.
        const std::optional<QByteArray> previous = readAll(temp);
        if (previous && expected(*previous)) {
            ::unlink(temp.constData());
            return {};
        }
        // Another program wrote the file: put its version back. Whatever it
        // did after the swap landed on `target` and is newer still, so keep
        // that instead when it is not our own file any more.
        if (renameWithFlags(temp, target, RENAME_EXCHANGE) != 0) {
            // The file was removed after the swap: the other program's
            // latest word is the removal.
            ::unlink(temp.constData());
            return Outcome{Outcome::Kind::Clash, previous.value_or(QByteArray()), {}};
        }
        const std::optional<QByteArray> displaced = readAll(temp);
        if (displaced && *displaced != bytes) {
            // A newer outside version had replaced ours: it goes back in place.
            if (renameWithFlags(temp, target, RENAME_EXCHANGE) == 0) {
                ::unlink(temp.constData());
                return Outcome{Outcome::Kind::Clash, *displaced, {}};
            }
        }
        ::unlink(temp.constData());
        return Outcome{Outcome::Kind::Clash, previous.value_or(QByteArray()), {}};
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
