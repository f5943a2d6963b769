#pragma once

#include "notes/model/FolderReconciler.h"
#include "notes/model/NoteList.h"
#include "notes/model/NoteSaver.h"
#include "notes/model/OwnFileChanges.h"
#include "notes/storage/Note.h"
#include "notes/storage/FileStorageService.h"
#include "notes/storage/RecoveryFallback.h"
#include "platform/Dialogs.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

class ReadableNameAdoption;

// The notes model of one main window.
//
// Takes the edits, creates, selects, moves and trashes notes, and follows a
// change of the notes folder. The parts it owns do the rest:
// - NoteList holds the notes in display order, the note open in the editor
//   and the notes opened in this window, and writes the index file; every
//   part below changes them only through it;
// - NoteSaver writes every edit (debounced), keeps clashes with another
//   program's change as conflict copies, and flushes at quit;
// - FolderReconciler keeps the list in step with the folder, asking the
//   saver which notes hold edits not yet written;
// - ReadableNameAdoption renames the files to readable names, once.
// The saver, the renaming and the model record the files they change in
// OwnFileChanges, so that a folder scan reads those again. The parts tell
// each other of their events by signals that this model connects.
//
// Main thread only. Signals are emitted after the property changed.
class NotesManager : public QObject
{
    Q_OBJECT
public:
    // Loads the notes of storage's folder, follows storage's changes of
    // notes folder and the application's activation, and starts the folder
    // watcher.
    // `renamesPerAdoptionStep`: most files one step of the one-time renaming
    // to readable names moves (at least 1). `saveRetry`: how failed writes
    // are tried again on their own.
    using SaveRetryDelays = NoteSaver::RetryDelays;
    explicit NotesManager(FileStorageService &storage = FileStorageService::shared(), QObject *parent = nullptr,
                          int renamesPerAdoptionStep = defaultRenamesPerAdoptionStep,
                          SaveRetryDelays saveRetry = {});
    ~NotesManager() override;

    // All notes in display order; index 0 is the top of the list.
    const QList<Note> &notes() const { return m_list->notes(); }
    // The note open in the editor (a copy of the note with its id in notes()).
    const std::optional<Note> &currentNote() const { return m_list->currentNote(); }
    // Notes opened in this window, in opening order, without repeats.
    const QList<QUuid> &openNoteIDs() const { return m_list->openNoteIDs(); }
    // For each id of openNoteIDs() in order, its note; ids without one are skipped.
    QList<Note> openNotes() const;

    FileStorageService &storage() const { return m_storage; }

    using SaveFailure = NoteSaver::SaveFailure;
    // One per note, in the order reported (the latest last); a note's goes
    // when a save of it succeeds or when it leaves the list.
    const QList<SaveFailure> &saveFailures() const;

    // The editor's whole new text for the current note.
    void updateContent(const QString &text);
    // Around an edit that the editor makes in place in the very text the
    // model holds: right before it, the model lets go of the current note's
    // text (a change of a text still shared copies the whole note); right
    // after it, the model holds the new text again, without announcing
    // anything. The edit itself then comes through updateContent(). Nothing
    // runs between the two calls.
    void lendCurrentContent();
    void returnCurrentContent(const QString &text);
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
    bool isScanning() const;
    // Whether the one-time renaming of the files to readable names is still
    // under way. It runs in short steps once the event loop runs, so the
    // window shows at once; the notes keep their names until then.
    bool isAdoptingNames() const;
    // Renames per step of that renaming. Each step also writes the whole
    // index, so a step's turn of the event loop grows with the notes; at
    // 2,000 notes 256 renames take ~14 ms (model_adopt).
    static constexpr int defaultRenamesPerAdoptionStep = 256;

    using QuitFlush = NoteSaver::QuitFlush;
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
    void setRecoveryFallback(RecoveryFallback fallback);

    // Notes edited since their last write attempt.
    const QSet<QUuid> &dirtyIDs() const;
    // Whether a folder watcher is active.
    bool isWatchingFolder() const;

    // The clock that names and dates conflict copies: their name carries its
    // local date. The system clock unless set (tests set a fixed moment, so
    // that the name they expect cannot change at midnight).
    void setConflictClock(std::function<QDateTime()> now);

    // Delays of the debounced streams and of the reconciliation.
    static constexpr int saveDelayMs = NoteSaver::saveDelayMs;
    static constexpr int saveLongestWaitMs = NoteSaver::saveLongestWaitMs;
    static constexpr int renameDelayMs = NoteSaver::renameDelayMs;
    static constexpr int reconcileDelayMs = FolderReconciler::reconcileDelayMs;

signals:
    // The list changed: notes came, went or moved, or more than one changed.
    void notesChanged();
    // Note `id` changed where it stands (its text, time or file name), and
    // nothing else in the list did.
    void noteChanged(const QUuid &id);
    // The current note changed: another note, or the same one changed.
    // `tookOutsideText`: it took another program's text in place of edits
    // not yet written, which went to a conflict copy.
    void currentNoteChanged(bool tookOutsideText);
    void openNoteIDsChanged();
    void saveFailuresChanged();

private:
    void startObserving();
    // Before the notes folder changes: every pending edit is written and
    // the one-time renaming finished in the folder being left.
    void prepareForFolderChange();
    void loadInitialNotes();
    // Shows an alert; the renaming waits while one is open.
    int alert(const AlertRequest &request);

    FileStorageService &m_storage;

    OwnFileChanges m_ownChanges;
    NoteList *m_list = nullptr;
    NoteSaver *m_saver = nullptr;
    FolderReconciler *m_reconciler = nullptr;
    ReadableNameAdoption *m_adoption = nullptr;
};
