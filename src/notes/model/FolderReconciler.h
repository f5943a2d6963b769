#pragma once

#include "notes/storage/Note.h"
#include "notes/storage/NoteContent.h"
#include "notes/storage/FolderCase.h"
#include "notes/storage/FolderScanner.h"
#include "notes/storage/NoteFileWriter.h"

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
class NotesManager;
class QTimer;

// Keeps a NotesManager's list in step with its notes folder.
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
// Owned by the model; works on the model's list. Main thread only.
class FolderReconciler : public QObject
{
    Q_OBJECT
public:
    FolderReconciler(NotesManager &model, FileStorageService &storage);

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
    // Whether a merge is under way (an event loop may run inside it, from
    // an alert): the list must not change under it.
    bool isMerging() const { return m_merging; }

    // Records that the model wrote, renamed or removed a file of the folder:
    // a scan begun before is out of date, and the file is read again.
    void touchedFile(const QString &filename);
    // The model wrote `note`'s file, which holds `note` exactly and has
    // `identity`: a scan finds the file as it is without reading it again
    // (the folder event of the write itself reads nothing).
    void wroteFile(const Note &note, const NoteFileWriter::Identity &identity);
    // Counts the model's own file changes and merges; what was learnt of the
    // folder at another count may be out of date.
    quint64 epoch() const { return m_epoch; }

    // While the one-time renaming runs, passes wait; this runs the one asked
    // for meanwhile.
    void renamingEnded();

    // Whether merging `disk` into `notes` would change anything at all.
    static bool mergeWouldChange(const QList<Note> &notes, const QSet<QUuid> &dirty,
                                 const QHash<QUuid, NoteContent> &lastKnown, const QList<Note> &disk,
                                 const FolderCase &names);

private:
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

    NotesManager &m_model;
    FileStorageService &m_storage;
    QTimer *m_reconcileTimer = nullptr;
    FolderWatcher *m_folderWatcher = nullptr;
    // What the last scan saw of each note file, and the files the model
    // itself changed since (read again by the next scan).
    FolderScanner::Records m_records;
    FolderScanner::Untrusted m_untrusted;
    FolderScanner::OwnWrites m_ownWrites;
    quint64 m_epoch = 0;
    QFutureWatcher<ScanOutcome> m_scan;
    bool m_scanRunning = false;
    bool m_scanAgain = false;
    bool m_merging = false;
    bool m_askedWhileRenaming = false;
};
