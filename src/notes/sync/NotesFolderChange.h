#pragma once

#include "notes/storage/FileStorageService.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Pointing the application at another notes folder: the "Change…" flow of
// Settings, and the folder panel that the missing-folder view shares.
//
// changeNotesFolder() asks for a folder, asks whether the notes move there or
// the folder is used as it is, moves the note files all or nothing (every copy
// read back and compared byte for byte before any source is removed), switches
// the storage service and tells every notes model to reload, through the
// storage service's willChangeNotesFolder() and notesFolderChanged() signals. Main thread
// only; panels and alerts go through Dialogs.
class NotesFolderChange
{
public:
    struct CopyResult {
        // Old file name -> new file name, for the files that took another name.
        QHash<QString, QString> renamed;
        // One line per file whose move failed ("name: error"), in listing order.
        QStringList failures;
    };

    static void changeNotesFolder(FileStorageService &storage = FileStorageService::shared());

    // An open panel for one folder, starting in the folder that holds the
    // current notes folder, with a short window title and the message
    // shown in the panel. None when cancelled.
    static std::optional<QString> chooseFolder(const QString &title, const QString &message, const QString &prompt,
                                               FileStorageService &storage = FileStorageService::shared());

    // Moves every note file of `from` into `to` under a free name, all or
    // nothing: when any file fails, every copy of this run is removed again
    // and nothing is removed from `from`.
    static CopyResult copyNotes(const QString &from, const QString &to);

    // The path of the first name among `name`, its stem + " 2" + extension,
    // " 3", ... that no entry of `folder` bears.
    static QString freeFileName(const QString &name, const QString &folder);

    // The folder's regular files (not links, not folders) whose extension is
    // "md" in any letter case, hidden ones included, in listing order. A
    // folder that cannot be listed gives none.
    static QStringList markdownFiles(const QString &folder);
};
