#include "notes/storage/RecoveryFallback.h"

#include "notes/storage/RecoveryFolder.h"
#include "platform/Logging.h"
#include "platform/Paths.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

RecoveryFallback::RecoveryFallback(QString sharedBase) : m_sharedBase(std::move(sharedBase))
{
    for (const QString &folder : folders())
        m_places.append(FolderPlace::of(folder));
}

QStringList RecoveryFallback::folders() const
{
    return {RecoveryFolder::path(), stateFolder(), userFolder()};
}

bool RecoveryFallback::driveWentAway(const QString &folder) const
{
    for (const FolderPlace &place : m_places) {
        if (place.folder() != folder)
            continue;
        // Another mount or device, and less of the path there than before:
        // the mount point left behind.
        return !place.onSameMount() && !place.reachesAsDeep();
    }
    return false; // a folder not known then (the session's folders changed)
}

QString RecoveryFallback::stateFolder()
{
    return Paths::stateHome() + QStringLiteral("/Vellomar/Recovered");
}

QString RecoveryFallback::userFolder() const
{
    return m_sharedBase + QStringLiteral("/vellomar-") + QString::number(::geteuid());
}

QString RecoveryFallback::refusalOfUserFolder() const
{
    const QByteArray path = QFile::encodeName(userFolder());
    if (::mkdir(path.constData(), 0700) == 0) {
        // The process's umask may have taken bits away from the mode asked
        // for. Nobody else can take the new name away in the meantime: the
        // shared folder lets only an entry's owner remove or rename it.
        if (::chmod(path.constData(), 0700) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
    } else if (errno != EEXIST) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    // Another user may have made the name first, to read what is written
    // there or to send it elsewhere.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("it is not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    if ((st.st_mode & 07777) != 0700)
        return QStringLiteral("others may use it (mode %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

QString RecoveryFallback::keep(const QString &filename, const QByteArray &bytes) const
{
    const auto kept = [&](const QString &path) {
        qCWarning(lcNotes).noquote() << "Could not save" << filename << "in the notes folder; its text is in" << path;
        return path;
    };
    const auto failed = [&](const QString &folder, const QString &why) {
        qCWarning(lcNotes).noquote() << "Could not keep" << filename << "in" << folder << "-" << why;
    };

    for (const QString &folder : {RecoveryFolder::path(), stateFolder()}) {
        if (driveWentAway(folder)) {
            failed(folder, QStringLiteral("its drive went away"));
            continue;
        }
        const RecoveryFolder::Outcome outcome = RecoveryFolder::writeIn(folder, filename, bytes);
        if (outcome.written())
            return kept(outcome.path);
        failed(folder, outcome.error);
    }

    const QString own = userFolder();
    const QString refusal = driveWentAway(own) ? QStringLiteral("its drive went away") : refusalOfUserFolder();
    if (refusal.isEmpty()) {
        const RecoveryFolder::Outcome outcome = RecoveryFolder::writeIn(own, filename, bytes);
        if (outcome.written())
            return kept(outcome.path);
        failed(own, outcome.error);
    } else {
        failed(own, refusal);
    }

    // The last place left. The marker lines show where the text begins and
    // ends, blank lines and all.
    qCCritical(lcNotes).noquote()
        << QStringLiteral("Could not save %1 in the notes folder nor keep a copy in any folder; its text is in the "
                          "log, between the two lines below.\n----- begin of %1 -----\n%2\n----- end of %1 -----")
               .arg(filename, QString::fromUtf8(bytes));
    return QString();
}

RecoveryFolder::Outcome RecoveryFallback::keepInFolder(const QString &filename, const QByteArray &bytes) const
{
    const QStringList places = folders();
    for (const QString &folder : places) {
        if (driveWentAway(folder)) {
            qCWarning(lcNotes).noquote() << "Not keeping" << filename << "in" << folder << "- its drive went away";
            continue;
        }
        if (folder == userFolder()) {
            if (const QString refusal = refusalOfUserFolder(); !refusal.isEmpty())
                return {QString(), refusal, folder};
        }
        return RecoveryFolder::writeIn(folder, filename, bytes);
    }
    return {QString(), QStringLiteral("The drives of all its folders went away."), places.first()};
}
