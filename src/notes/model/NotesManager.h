#pragma once

#include "notes/storage/FileStorageService.h"
#include "notes/sync/FolderScanner.h"
#include "notes/model/Note.h"
#include "notes/storage/RecoveryFallback.h"
#include "platform/Dialogs.h"
#include "platform/NotificationCenter.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FolderWatcher;
class QTimer;

// The notes model of one main window.
//
// Holds the notes of the notes folder in display order, the note open in the
// editor and the notes opened in this window. Every edit becomes a debounced
// write of the note's file (500 ms after the last edit, at the latest 2 s
// after the first unsaved one) and a debounced
// readable rename (2 s); the index file follows every change of the list.
// The folder is watched: 0.4 s after the last folder event (and whenever the
// application becomes active) the list is reconciled with the folder, and an
// unsaved edit that clashes with an outside change is kept as a dated
// conflict copy. A save never overwrites a file that changed on disk since the
// model last read or wrote it; that case is handled as a clash too.
//
// Main thread only. Signals are emitted after the property changed.
class NotesManager : public QObject
{
    Q_OBJECT
public:
    // Loads the notes of storage's folder, starts the debounced streams, the
    // notification observers and the folder watcher.
    // `renamesPerAdoptionStep`: most files one step of the one-time renaming
    // to readable names moves (at least 1).
    explicit NotesManager(FileStorageService &storage = FileStorageService::shared(), QObject *parent = nullptr,
                          int renamesPerAdoptionStep = defaultRenamesPerAdoptionStep);
    ~NotesManager() override;

    // All notes in display order; index 0 is the top of the list.
    const QList<Note> &notes() const { return m_notes; }
    // The note open in the editor (a copy of the note with its id in notes()).
    const std::optional<Note> &currentNote() const { return m_currentNote; }
    // While currentNoteChanged() is announced because the current note
    // took another program's text in place of edits not yet written (they
    // went to a conflict copy), true.
    bool currentNoteTookOutsideText() const { return m_tookOutsideText; }
    // Notes opened in this window, in opening order, without repeats.
    const QList<QUuid> &openNoteIDs() const { return m_openNoteIDs; }
    // For each id of openNoteIDs() in order, its note; ids without one are skipped.
    QList<Note> openNotes() const;

    FileStorageService &storage() const { return m_storage; }

    // A note whose file could not be written: what the window tells the
    // user, without taking the keys being typed.
    struct SaveFailure {
        QUuid noteID;
        QString message;         // "Could not save “<title>”"
        QString informativeText; // why, and that the text is still in the editor
    };
    // One per note, in the order reported (the latest last); a note's goes
    // when a save of it succeeds or when it leaves the list.
    const QList<SaveFailure> &saveFailures() const { return m_saveFailures; }

    // The editor's whole new text for the current note.
    void updateContent(const QString &text);
    // A new empty note at the top: current, saved (empty file) and indexed.
    void createNote();
    // Makes the note current and records it as opened.
    void select(const Note &note);
    // Moves note `id` directly before note `before` and writes the index.
    void moveNote(const QUuid &id, const QUuid &before);
    // Moves note `id` to the end and writes the index.
    void moveNoteToEnd(const QUuid &id);
    // Moves the note's file to the Trash (or deletes it after confirmation),
    // removes the note and picks the next current note.
    void trashNote(const Note &note);

    // Writes every dirty note now (a clash with an outside change gives a
    // conflict copy). Called before the notes folder changes, when a window
    // closes and when the application quits.
    void flushPendingSaves();
    // Reloads from the storage service's (new) folder; `renamed` maps old file
    // names to the names the files got there.
    void reloadAfterFolderChange(const QHash<QString, QString> &renamed);
    // Merges the folder's current state into the list, at once. A folder
    // that cannot be listed changes nothing. Only files whose identity
    // changed since the model last read them are read.
    void reconcileWithDisk();
    // The same pass with the folder scanned and compared on a worker thread;
    // the merge, when the folder differs from the list, runs on this thread
    // when the scan is done. Folder events and activation use this one.
    void requestReconcile();
    // Whether a scan on the worker thread is under way.
    bool isScanning() const { return m_scanRunning; }
    // Whether the one-time renaming of the files to readable names is still
    // under way. It runs in short steps once the event loop runs, so the
    // window shows at once; the notes keep their names until then.
    bool isAdoptingNames() const { return m_adoption != nullptr; }
    // Renames per step of that renaming: a step of 256 stays well within a
    // frame at 100,000 notes (model_adopt).
    static constexpr int defaultRenamesPerAdoptionStep = 256;

    // What the last writes before the application quits did with the notes
    // that could not be written to the notes folder.
    struct QuitFlush {
        struct Kept {
            QString title;
            QString path;       // the copy in the recovery folder
            bool isNew = false; // written by this flush, not an earlier one
        };
        QList<Kept> kept;     // their text is in the recovery folder
        QList<Note> lost;     // neither written nor kept anywhere
        QString error;        // why the last of `lost` could not be kept
    };
    // Writes every dirty note, without alerts; the text of each one that
    // cannot be written goes to the recovery folder (once per text: a note
    // kept earlier with the same text is not written again). For a quit the
    // user can be asked about: what is lost is the caller's to tell.
    QuitFlush flushBeforeQuit();
    // The same when nobody can be asked (the application ends on a signal,
    // the model goes away): the text of each note that cannot be written to
    // the notes folder is kept in the first place of the fallback that takes
    // it, the log as the last resort (once per text, like the above).
    void flushAtExit();
    // Where flushAtExit() keeps what the notes folder cannot take.
    void setRecoveryFallback(RecoveryFallback fallback) { m_fallback = std::move(fallback); }

    // Notes edited since their last write attempt.
    const QSet<QUuid> &dirtyIDs() const { return m_dirtyIDs; }
    // Whether a folder watcher is active.
    bool isWatchingFolder() const;

    // The clock that names and dates conflict copies: their name carries its
    // local date. The system clock unless set (tests set a fixed moment, so
    // that the name they expect cannot change at midnight).
    void setConflictClock(std::function<QDateTime()> now) { m_conflictClock = std::move(now); }

    // Delays of the debounced streams and of the reconciliation.
    static constexpr int saveDelayMs = 500;
    // Longest wait of an edit for its save while edits keep coming.
    static constexpr int saveLongestWaitMs = 2000;
    static constexpr int renameDelayMs = 2000;
    static constexpr int reconcileDelayMs = 400;

signals:
    // The list changed: notes came, went or moved, or more than one changed.
    void notesChanged();
    // Note `id` changed where it stands (its text, time or file name), and
    // nothing else in the list did.
    void noteChanged(const QUuid &id);
    void currentNoteChanged();
    void openNoteIDsChanged();
    void saveFailuresChanged();

private:
    void startObserving();
    void startFolderWatcher();
    void scheduleReconcile();
    void handleNotesFolderChanged(const QVariantMap &userInfo);

    void loadInitialNotes();
    // Starts the one-time renaming to readable names when it is due and no
    // other model of this process is doing it.
    void beginAdoption();
    // One crash-safe batch of renames; true when every note has been seen.
    bool adoptNextStep();
    void adoptionTimerFired();
    // The remaining renames at once (the folder is about to change).
    void finishAdoptionNow();
    // The final index write; only when it succeeds the renaming counts as done.
    void endAdoption();
    // Stops without finishing: the next start carries on.
    void stopAdoption();
    // A pass asked for while the renaming ran comes due now.
    void reconcileIfAskedWhileAdopting();
    // Shows an alert; the renaming waits while one is open.
    int alert(const AlertRequest &request);
    void saveDebounceFired();
    void renameDebounceFired();
    // Writes one note's file; false when it was not written as it stands.
    bool save(const Note &note);
    // After the note at `i` was written: outside the editor it holds the
    // bytes written.
    void keepWrittenText(int i);
    void renameIfNeeded(const QUuid &id);
    // The saved order from the index as a scan read it; none when the scan
    // read no index or an empty one.
    static std::optional<QList<QUuid>> savedOrderOf(std::optional<QList<QUuid>> indexOrder);
    // `savedOrder`: the order from the index as the load read it, when it
    // did; else the saved order is read.
    void applySavedOrder(std::optional<QList<QUuid>> savedOrder = std::nullopt);

    struct ScanChannel;
    struct ScanOutcome;
    // Whether merging `disk` into `notes` would change anything at all.
    static bool mergeWouldChange(const QList<Note> &notes, const QSet<QUuid> &dirty,
                                 const QHash<QUuid, NoteContent> &lastKnown, const QList<Note> &disk,
                                 const FolderCase &names);
    void scanFinished(const std::shared_ptr<ScanOutcome> &outcome);
    // The merge proper, given a scan of the folder.
    void applyScan(FolderScanner::Result scan, std::optional<bool> wouldChange);
    void mergeDisk(const QList<Note> &disk);
    // Records that the model wrote, renamed or removed a file of the folder:
    // a scan begun before is out of date, and the file is read again.
    void touchedFile(const QString &filename);

    // Another program changed the file of note `id` while the model held
    // newer text: the model's text goes to a conflict copy right above the
    // note, and the note takes the file's text (`diskNote`; none when the file
    // can no longer be read as a note).
    void keepAsConflictCopy(QUuid id, const std::optional<Note> &diskNote);
    Note makeConflictCopy(const Note &note);
    bool folderCanBeListed() const;

    int indexOf(const QUuid &id) const;
    // Emits noteChanged() for a change of that one note in place, else
    // notesChanged().
    // when the change is new text in that one note alone.
    void announceChange(std::optional<QUuid> changedInPlace = std::nullopt);
    void setNotes(QList<Note> notes);
    void setCurrentNote(std::optional<Note> note);
    void setOpenNoteIDs(QList<QUuid> ids);
    void writeIndex();
    // Reports a failed write of the note once, until a save of it succeeds.
    void reportSaveFailure(const Note &note, const QString &error);
    void clearSaveFailure(const QUuid &id);

    FileStorageService &m_storage;
    QList<Note> m_notes;
    std::optional<Note> m_currentNote;
    QList<QUuid> m_openNoteIDs;

    std::vector<NotificationCenter::Token> m_observers;
    QTimer *m_saveTimer = nullptr;
    QTimer *m_saveDeadlineTimer = nullptr;
    QTimer *m_renameTimer = nullptr;
    QTimer *m_reconcileTimer = nullptr;
    std::optional<QUuid> m_pendingSaveID;
    std::optional<QUuid> m_pendingRenameID;

    QSet<QUuid> m_dirtyIDs;
    QHash<QUuid, NoteContent> m_lastKnownOnDisk;
    bool m_tookOutsideText = false;
    FolderWatcher *m_folderWatcher = nullptr;
    QList<SaveFailure> m_saveFailures;
    // Notes kept outside the notes folder: the text kept and where.
    struct KeptCopy {
        NoteContent content;
        QString path;
    };
    QHash<QUuid, KeptCopy> m_keptCopies; // a path that is empty: the log
    RecoveryFallback m_fallback;
    bool m_reconciling = false;

    // What the last scan saw of each note file, and the files the model
    // itself changed since (read again by the next scan).
    FolderScanner::Records m_records;
    FolderScanner::Untrusted m_untrusted;
    // Counts the model's own file changes and merges; a scan that began at
    // another count is out of date.
    quint64 m_epoch = 0;
    bool m_scanRunning = false;
    bool m_scanAgain = false;
    std::shared_ptr<ScanChannel> m_scanChannel;

    struct Adoption;
    std::unique_ptr<Adoption> m_adoption;
    const int m_renamesPerStep;
    QTimer *m_adoptionTimer = nullptr;
    std::function<QDateTime()> m_conflictClock = [] { return QDateTime::currentDateTime(); };
    bool m_reconcileAfterAdoption = false;
    int m_alertDepth = 0;
};
