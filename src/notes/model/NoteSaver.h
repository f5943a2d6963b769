#pragma once

#include "notes/storage/Note.h"
#include "notes/storage/NoteContent.h"
#include "notes/storage/NoteFileWriter.h"
#include "notes/storage/RecoveryFallback.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class FileStorageService;
class NoteList;
class OwnFileChanges;
class QTimer;

// How failed writes are tried again while no edit tries them: after
// `firstMs`, then each time after twice the wait before, at most
// `longestMs`; the wait starts again at `firstMs` once every write
// landed. A folder event tries them at once, unless the last write
// failed less than `quietMs` ago: a write that fails may itself raise
// folder events (a temporary file made and removed), which must not
// start the next attempt straight away.
struct SaveRetryDelays {
    int firstMs = 2000;
    int longestMs = 30000;
    int quietMs = 1000;
};

// Writes the notes edited in the notes model to their files.
//
// An edit is written 500 ms after the last edit, at the latest 2 s after
// the first unsaved one; 2 s after the last edit the file takes the readable
// name of the note's title. A write never replaces a file that changed since
// the model last read or wrote it: the model's text then goes to a dated
// conflict copy right above the note, which takes the file's text. A write
// that fails keeps its note dirty and is reported in saveFailures() until a
// later write succeeds; while one is reported, the failed writes are tried
// again on their own (RetryDelays), so a folder that comes back gets the
// text without another key being typed. At quit, what the notes folder cannot take goes to
// the recovery folder.
//
// Owned by the model; works on the model's list and records the files it
// writes in the model's own file changes. Main thread only.
class NoteSaver : public QObject
{
    Q_OBJECT
public:
    using RetryDelays = SaveRetryDelays;

    // Its waits are children of `model`, named "save", "saveLongestWait",
    // "rename" and "saveRetry".
    NoteSaver(NoteList &list, OwnFileChanges &changes, FileStorageService &storage, QObject *model,
              RetryDelays retry = {});

    static constexpr int saveDelayMs = 500;
    // Longest wait of an edit for its save while edits keep coming.
    static constexpr int saveLongestWaitMs = 2000;
    static constexpr int renameDelayMs = 2000;

    // A note whose file could not be written: what the window tells the
    // user, without taking the keys being typed.
    struct SaveFailure {
        QUuid noteID;
        QString message;         // "Could not save “<title>”"
        QString informativeText; // why, and that the text is still in the editor
    };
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
        QString lostFolder;   // where the last of `lost` was to be kept
    };

    // Note `id` was edited: it is dirty, and its save and rename waits
    // start again.
    void noteEdited(const QUuid &id);
    // Writes one note's file; false when it was not written as it stands
    // (failed, or a clash kept the model's text as a conflict copy).
    bool save(const Note &note);
    // Writes every dirty note now.
    void flushPendingSaves();
    // Tries every failed write again now (the window was activated: the
    // user may have brought the folder back).
    void retryFailedSaves();
    // Something happened in the notes folder: the failed writes are tried
    // again at once, unless the last one failed only just now.
    void folderChanged();
    // flushPendingSaves(), then the text of each note still dirty goes to
    // the recovery folder, or the next place of the fallback where the
    // drive of the one before went away (once per text).
    QuitFlush flushBeforeQuit();
    // The same when nobody can be asked: the fallback keeps what the
    // recovery folder cannot, the log as the last resort.
    void flushAtExit();
    void setRecoveryFallback(RecoveryFallback fallback) { m_fallback = std::move(fallback); }

    // Another program changed the file of note `id` while the model held
    // newer text: the model's text goes to a conflict copy right above the
    // note, and the note takes the file's text (`diskNote`; none when the
    // file can no longer be read as a note).
    void keepAsConflictCopy(QUuid id, const std::optional<Note> &diskNote);
    // The clock that names and dates conflict copies (their name carries
    // its local date).
    void setConflictClock(std::function<QDateTime()> now) { m_conflictClock = std::move(now); }

    // Notes edited since their last write attempt.
    const QSet<QUuid> &dirtyIDs() const { return m_dirtyIDs; }
    // What each note's file held when the model last read or wrote it: a
    // save expects it there, a folder pass tells an outside change by it.
    const QHash<QUuid, NoteContent> &lastKnownOnDisk() const { return m_lastKnownOnDisk; }
    void setLastKnownOnDisk(const QUuid &id, const NoteContent &content) { m_lastKnownOnDisk.insert(id, content); }
    // Forgets every note's file and edit (the folder is another one now).
    void forgetFiles();
    void reserve(qsizetype notes) { m_lastKnownOnDisk.reserve(notes); }

    // One per note, in the order reported (the latest last).
    const QList<SaveFailure> &saveFailures() const { return m_saveFailures; }

signals:
    void saveFailuresChanged();

private:
    // The reports of notes no longer in the list go.
    void dropFailuresOfUnlistedNotes();
    void saveDebounceFired();
    void renameDebounceFired();
    // After the note at `i` was written: outside the editor it holds the
    // bytes written.
    void keepWrittenText(int i);
    Note makeConflictCopy(const Note &note);
    void reportSaveFailure(const Note &note, const QString &error);
    void clearSaveFailure(const QUuid &id);
    // Starts or stops the retry wait as writes fail and land.
    void scheduleRetry();
    void retryFired();

    NoteList &m_list;
    OwnFileChanges &m_changes;
    FileStorageService &m_storage;
    QTimer *m_saveTimer = nullptr;
    QTimer *m_saveDeadlineTimer = nullptr;
    QTimer *m_renameTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
    RetryDelays m_retry;
    int m_retryDelayMs = 0;
    QElapsedTimer m_lastFailure;
    std::optional<QUuid> m_pendingSaveID;
    std::optional<QUuid> m_pendingRenameID;
    QSet<QUuid> m_dirtyIDs;
    QHash<QUuid, NoteContent> m_lastKnownOnDisk;
    // The file each note's last write left, by the note's identifier: its
    // name, its identity then, and the text written (the note's entry of
    // m_lastKnownOnDisk as long as the model takes that for the file's).
    struct WrittenFile {
        QString filename;
        NoteFileWriter::Identity identity;
        NoteContent content;
    };
    QHash<QUuid, WrittenFile> m_writtenFiles;
    QList<SaveFailure> m_saveFailures;
    // Notes kept outside the notes folder: the text kept and where.
    struct KeptCopy {
        NoteContent content;
        QString path; // empty: the log
    };
    QHash<QUuid, KeptCopy> m_keptCopies;
    RecoveryFallback m_fallback;
    std::function<QDateTime()> m_conflictClock = [] { return QDateTime::currentDateTime(); };
};
