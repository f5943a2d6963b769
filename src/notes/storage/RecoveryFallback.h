#pragma once

#include "notes/storage/RecoveryFolder.h"
#include "platform/FolderPlace.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Where the text of a note goes when the notes folder cannot take it and
// nobody can be asked: the application ends on a termination signal, or a
// window's model goes away. Each place is tried in turn until one takes the
// text:
//  1. the recovery folder (RecoveryFolder, in the application's data folder);
//  2. "Vellomar/Recovered" in the state folder ($XDG_STATE_HOME, normally
//     ~/.local/state);
//  3. a folder of this user's own in the folder for temporary files that
//     outlive a restart (/var/tmp): "vellomar-<uid>", made with mode 0700.
//     That folder is shared by every user, so someone else may have made the
//     name first: it is used only when it is a real folder (no symbolic link)
//     that belongs to this user and has mode 0700;
//  4. the log (category "com.vellomar.app.notes"), the whole text between two
//     marker lines.
// Every step that fails is logged with its reason, and so is where the text
// went.
//
// A place whose drive went away since the fallback was made (a home folder
// on a drive that was unplugged) is skipped: what would be written there
// would land at the mount point left behind and hide under the drive once
// it is back. A drive back under another number, holding the folders that
// were there, counts as back.
class RecoveryFallback
{
public:
    // `sharedBase`: the folder that holds the per-user folder of step 3.
    explicit RecoveryFallback(QString sharedBase = QStringLiteral("/var/tmp"));

    // Keeps `bytes` of the note file `filename` in the first place that takes
    // them; returns the path of the file written, or an empty text when the
    // text went to the log.
    QString keep(const QString &filename, const QByteArray &bytes) const;
    // For a user who is there to be told: writes `bytes` in the first of
    // the folders of steps 1 to 3 whose drive is in place, and only there
    // (what happened is the caller's to tell, the log is no place for it).
    RecoveryFolder::Outcome keepInFolder(const QString &filename, const QByteArray &bytes) const;

    // The folder of step 2.
    static QString stateFolder();
    // The folder of step 3.
    QString userFolder() const;

private:
    // The folders of steps 1 to 3, in order.
    QStringList folders() const;
    // Whether the drive that `folder` was on when the fallback was made
    // went away.
    bool driveWentAway(const QString &folder) const;
    // Makes the folder of step 3 when it is missing; a reason when it cannot
    // be made or must not be used, else an empty text.
    QString refusalOfUserFolder() const;

    QString m_sharedBase;
    // Where each folder of steps 1 to 3 was when the fallback was made.
    QList<FolderPlace> m_places;
};
