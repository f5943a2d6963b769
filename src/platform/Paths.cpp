/*
 * Resolves the session's standard folders from Qt's standard locations and, for the state folder,
 * from the XDG variable.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

QString Paths::dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString Paths::applicationFolder()
{
    return dataHome() + QStringLiteral("/Vellomar");
}

QString Paths::stateHome()
{
    // Qt 6.4 has no standard location for it.
    const QString set = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset, empty or relative value is ignored, as the XDG base-directory rules require;
    // cleanPath drops a trailing slash.
    if (QDir::isAbsolutePath(set))
        return QDir::cleanPath(set);
    return homeFolder() + QStringLiteral("/.local/state");
}

QString Paths::documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString Paths::homeFolder()
{
    return QDir::homePath();
}
