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

QString Paths::documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString Paths::homeFolder()
{
    return QDir::homePath();
}
