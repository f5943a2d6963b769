#pragma once

#include "notes/storage/Note.h"
#include "notes/storage/NoteContent.h"
#include "notes/storage/FolderCase.h"
#include "notes/storage/FolderScanner.h"

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class FileStorageService;
class FolderWatcher;
class NoteList;
class NoteSaver;
class OwnFileChanges;
class QTimer;

// Keeps the notes model's list in step with its notes folder.
//
// The folder is watched: 0.4 s after the last folder event (and whenever the
// model asks) the folder is scanned on a worker thread, reading again only
// the files whose identity changed since the last scan and the files the
// model itself wrote. When the scan differs from the list, the merge runs on
// the main thread: new files are added at the top, notes whose file is gone
// leave (unless edited and unsaved), outside edits replace clean notes'
// text, and an outside edit of a note with unsaved edits keeps those as a
// conflict copy. A folder that cannot be listed changes nothing.
//
// Owned by the model; works on the model's list, and asks the saver which
// notes hold edits not yet written and what their files last held. Main
// thread only.
class FolderReconciler : public QObject
{
    Q_OBJECT
public:
    // Its wait is a child of `model`, named "reconcile".
    FolderReconciler(NoteList &list, NoteSaver &saver, OwnFileChanges &changes, FileStorageService &storage,
                     QObject *model);

    static constexpr int reconcileDelayMs = 400;

    // What the scan of the folder's notes saw; the next scan compares with it.
    void takeRecords(FolderScanner::Records records);
    // The folder is another one: what was seen of the last one is
    // forgotten, and every scan under way is out of date.
    void folderChanged(FolderScanner::Records records);
    // Watches the storage service's notes folder (again), remembering the
    // devices it is on.
    void startFolderWatcher();
    bool isWatchingFolder() const;

    // A pass 0.4 s from now, restarting the wait.
    void scheduleReconcile();
    // A pass at once, scanning on this thread.
    void reconcileWithDisk();
    // A pass with the scan on a worker thread.
    void requestReconcile();
    bool isScanning() const { return m_scanRunning; }

    // While the one-time renaming of the files runs, passes wait: every
    // step of it would make a scan out of date.
    void setRenaming(bool running) { m_renaming = running; }
    // The renaming is done: the pass asked for meanwhile runs.
    void renamingEnded();

signals:
    // The folder watcher saw something happen in the folder (the model's
    // own writes included).
    void folderEvent();
    // A merge left the list without any note.
    void listEmptied();

private:
    // Whether merging `disk` into `notes` would change anything at all.
    static bool mergeWouldChange(const QList<Note> &notes, const QSet<QUuid> &dirty,
                                 const QHash<QUuid, NoteContent> &lastKnown, const QList<Note> &disk,
                                 const FolderCase &names);

    struct ScanOutcome {
        FolderScanner::Result scan;
        bool wouldChange = false;
        quint64 epoch = 0;
    };
    void scanFinished();
    // The merge proper, given a scan of the folder.
    void applyScan(FolderScanner::Result scan, std::optional<bool> wouldChange);
    void mergeDisk(const QList<Note> &disk);
    bool folderCanBeListed() const;

    NoteList &m_list;
    NoteSaver &m_saver;
    // The files the model itself changed since the last scan (read again by
    // the next one).
    OwnFileChanges &m_changes;
    FileStorageService &m_storage;
    QTimer *m_reconcileTimer = nullptr;
    FolderWatcher *m_folderWatcher = nullptr;
    // What the last scan saw of each note file.
    FolderScanner::Records m_records;
    QFutureWatcher<ScanOutcome> m_scan;
    bool m_scanRunning = false;
    bool m_scanAgain = false;
    bool m_renaming = false;
    bool m_askedWhileRenaming = false;
};
