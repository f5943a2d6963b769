#include "app/shell/ContainerMigration.h"

#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>

QString ContainerMigration::oldFolderRelativePath()
{
    return QStringLiteral(".var/app/com.vellomar.app/data/Vellomar");
}

static bool itemExists(const QString &path)
{
    // A dangling symbolic link still occupies the name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void ContainerMigration::migrateContainerIfNeeded()
{
    Settings &settings = Settings::shared();
    if (settings.optionalBoolean(SettingsKeys::didMigrateContainer).value_or(false))
        return;

    const QString oldFolder = QDir(Paths::homeFolder()).filePath(oldFolderRelativePath());
    if (itemExists(oldFolder) && QDir().mkpath(Paths::dataHome())) {
        const QString newFolder = Paths::applicationFolder();
        QDir().mkpath(newFolder); // failure (for instance a file in the way) only fails the moves below
        for (const QString &name : {QStringLiteral("Notes"), QStringLiteral("models")}) {
            const QString source = oldFolder + QLatin1Char('/') + name;
            const QString destination = newFolder + QLatin1Char('/') + name;
            // Never replace or merge: an existing destination keeps the
            // source where it is.
            if (itemExists(source) && !itemExists(destination))
                QDir().rename(source, destination);
        }
    }
    settings.setBoolean(SettingsKeys::didMigrateContainer, true);
}
