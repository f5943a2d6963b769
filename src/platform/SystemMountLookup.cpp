#include "platform/SystemMountLookup.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// A mount point as /proc/self/mountinfo writes it: space, tab, newline and
// backslash as three octal digits after a backslash.
QByteArray unescapeMountPoint(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return out;
}

// Whether `path` lies at or below the mount point `mountPoint` (both
// absolute, without "." or "..").
bool isAtOrBelow(const QByteArray &path, const QByteArray &mountPoint)
{
    if (mountPoint == "/")
        return true;
    return path == mountPoint || (path.startsWith(mountPoint) && path.at(mountPoint.size()) == '/');
}

// The identifier of the mount that `existing` (a path that exists) is on,
// from the mount table: of the mounts whose mount point holds the path and
// whose device is the path's, the last listed (a later mount covers an
// earlier one at the same place).
std::optional<quint64> mountFromTable(const QByteArray &existing, quint64 device)
{
    char resolved[PATH_MAX];
    if (!::realpath(existing.constData(), resolved))
        return std::nullopt;
    const QByteArray path(resolved);
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<quint64> found;
    qsizetype longest = -1;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // "36 35 98:0 /root /mnt rw ..." : id, parent, major:minor, root, mount point.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        if (numbers.size() != 2)
            continue;
        const quint64 mountDevice = makedev(numbers.at(0).toUInt(), numbers.at(1).toUInt());
        const QByteArray mountPoint = unescapeMountPoint(fields.at(4));
        if (mountDevice != device || !isAtOrBelow(path, mountPoint))
            continue;
        if (mountPoint.size() >= longest) {
            longest = mountPoint.size();
            found = fields.at(0).toULongLong();
        }
    }
    return found;
}

} // namespace

std::optional<MountLookup::Place> SystemMountLookup::placeOf(const QString &path) const
{
    if (path.isEmpty())
        return std::nullopt;
    QString at = QFileInfo(path).absoluteFilePath();
    for (;;) {
        const QByteArray native = QFile::encodeName(at);
        struct statx sx {};
        if (::statx(AT_FDCWD, native.constData(), 0, STATX_INO | STATX_MNT_ID, &sx) == 0) {
            Place place;
            place.existing = at;
            place.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
            if (sx.stx_mask & STATX_MNT_ID)
                place.mountID = sx.stx_mnt_id;
            else
                place.mountID = mountFromTable(native, place.device);
            return place;
        }
        if (errno != ENOENT && errno != ENOTDIR)
            return std::nullopt;
        const QString parent = QFileInfo(at).absolutePath();
        if (parent.isEmpty() || parent == at)
            return std::nullopt;
        at = parent;
    }
}
