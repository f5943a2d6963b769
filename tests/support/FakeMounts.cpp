/*
 * Keeps a table of pretend mount points and answers placeOf() from it, while mount() and unmount()
 * move real files aside and back. Keys are cleaned paths, so "a/b/" and "a/b" name one mount.
 */
#include "FakeMounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

QString aside(const QString &folder)
{
    return folder + QStringLiteral(".unmounted");
}

} // namespace

FakeMounts::FakeMounts()
{
    MountLookup::setCurrent(this);
}

FakeMounts::~FakeMounts()
{
    MountLookup::setCurrent(nullptr);
}

void FakeMounts::mount(const QString &folder, quint64 mountID, quint64 device)
{
    const QString path = QDir::cleanPath(folder);
    if (QFileInfo::exists(aside(path))) {
        QDir(path).removeRecursively(); // what was written at the mount point meanwhile hides under the drive
        QDir().rename(aside(path), path);
    }
    QDir().mkpath(path);
    m_mounts.insert(path, {mountID, device});
}

void FakeMounts::unmount(const QString &folder)
{
    const QString path = QDir::cleanPath(folder);
    m_mounts.remove(path);
    QDir().rename(path, aside(path));
    QDir().mkpath(path);
}

std::optional<MountLookup::Place> FakeMounts::placeOf(const QString &path) const
{
    Place place;
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Climbs to the nearest existing ancestor, since a file not yet made has no place of its own.
    // ENOENT or ENOTDIR goes up one level; any other error, or passing the root, gives no answer.
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(at).constData(), &st) == 0)
            break;
        if (errno != ENOENT && errno != ENOTDIR)
            return std::nullopt;
        const QString parent = QFileInfo(at).absolutePath();
        if (parent == at)
            return std::nullopt;
        at = parent;
    }
    place.existing = at;
    place.device = rootDevice;
    place.mountID = rootMount;
    // The deepest mount wins: with "/t/m" and "/t/m/x" mounted, "/t/m/x/new" gets the second. The
    // "/" check keeps "/t/mx" off "/t/m".
    qsizetype longest = -1;
    for (auto it = m_mounts.cbegin(); it != m_mounts.cend(); ++it) {
        const QString &point = it.key();
        if ((at == point || at.startsWith(point + QLatin1Char('/'))) && point.size() > longest) {
            longest = point.size();
            place.device = it->device;
            place.mountID = it->mountID;
        }
    }
    return place;
}
