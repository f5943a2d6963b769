#pragma once

#include <QString>

// Moves the data of the earlier sandboxed edition out of its per-app folder
// (".var/app/com.vellomar.app/data/Vellomar" in the home folder) into the
// application folder, once per user. Runs at start-up before the storage
// service first decides the notes folder, so a legacy "Notes" folder moved
// here is found by it.
class ContainerMigration
{
public:
    // The old folder, relative to the home folder.
    static QString oldFolderRelativePath();

    // Runs the migration unless "didMigrateContainer" is already true. Moves
    // "Notes", then "models", each only when it exists at the old place and
    // nothing exists at the new one. Errors are ignored; the flag is set at
    // the end of every run.
    static void migrateContainerIfNeeded();
};
