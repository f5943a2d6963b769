#include "platform/Desktop.h"

#include "platform/Installed.h"
#include "platform/Paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {
bool sameDevice(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0)
        return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev;
}

// Whether some trash folder can take a file of this volume: the home trash
// when the file shares its device, else a top-level ".Trash/$uid" or a
// ".Trash-$uid" that exists or can be created at the volume's root.
bool volumeHasTrash(const QString &filePath)
{
    const QString dataHome = Paths::dataHome();
    if (sameDevice(filePath, dataHome))
        return true;
    const QString root = QStorageInfo(QFileInfo(filePath).absolutePath()).rootPath();
    if (root.isEmpty())
        return false;
    const QString uid = QString::number(::getuid());
    if (QFileInfo(root + QStringLiteral("/.Trash/") + uid).isDir())
        return true;
    if (QFileInfo(root + QStringLiteral("/.Trash-") + uid).isDir())
        return true;
    return QFileInfo(root).isWritable();
}
} // namespace

Desktop::~Desktop()
{
    Installed<Desktop>::forget(this);
}

Desktop &Desktop::current()
{
    static Desktop plain;
    return Installed<Desktop>::current(plain);
}

void Desktop::setCurrent(Desktop *desktop)
{
    Installed<Desktop>::install(desktop);
}

bool Desktop::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool Desktop::revealFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.constFirst()).absolutePath()));
}

TrashResult Desktop::moveToTrash(const QString &path)
{
    return moveFileToTrash(path);
}

void Desktop::startDownloadingPlaceholder(const QString &)
{
}

TrashResult Desktop::moveFileToTrash(const QString &path)
{
    // Qt 6.4 reports success and leaves the file in the working directory
    // when $XDG_DATA_HOME does not exist, so make sure it does.
    QDir().mkpath(Paths::dataHome());
    if (!volumeHasTrash(path))
        return {TrashResult::Status::NoTrash, QStringLiteral("This volume has no Trash.")};
    QFile file(path);
    if (file.moveToTrash())
        return {TrashResult::Status::Trashed, {}};
    const QString reason = file.errorString().isEmpty() ? QStringLiteral("The file could not be moved to the Trash.")
                                                        : file.errorString();
    return {TrashResult::Status::Failed, reason};
}
