#include "platform/Desktop.h"

#include "platform/Installed.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>

#include <memory>
#include <utility>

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

Desktop::Desktop(QString opener)
    : m_opener(std::move(opener))
{
}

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

void Desktop::openUrl(const QUrl &url, Opened opened)
{
    runOpener(m_opener, url.toString(QUrl::FullyEncoded), std::move(opened));
}

void Desktop::revealFiles(const QStringList &paths, Opened opened)
{
    if (paths.isEmpty()) {
        opened(true);
        return;
    }
    runOpener(m_opener, containingFolder(paths), std::move(opened));
}

QString Desktop::containingFolder(const QStringList &paths)
{
    return QUrl::fromLocalFile(QFileInfo(paths.constFirst()).absolutePath()).toString(QUrl::FullyEncoded);
}

void Desktop::runOpener(const QString &opener, const QString &argument, Opened opened)
{
    // QDesktopServices only starts the opener and reports success once it
    // runs; its exit status is what says whether anything took the address.
    // The process is not waited for: it may live as long as the program it
    // starts (a browser started from here), so it is deleted when it ends
    // and left running if the application quits first.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({argument});
    // The opener and what it starts write to our standard streams: an
    // unread pipe would stall a chatty browser once it is full.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    auto tell = std::make_shared<Opened>(std::move(opened));
    auto finish = [process, tell](bool ok) {
        if (*tell) {
            const Opened once = std::exchange(*tell, nullptr);
            once(ok);
        }
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        // A crash is also told by finished(); the opener missing only here.
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    process->start();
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
