#include "notes/model/FolderReconciler.h"

#include "notes/model/ModelWait.h"
#include "notes/model/NoteList.h"
#include "notes/model/NoteSaver.h"
#include "notes/model/OwnFileChanges.h"
#include "notes/storage/FileStorageService.h"
#include "notes/sync/FolderWatcher.h"

#include <QFile>
#include <QScopeGuard>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <dirent.h>

namespace {

// Whether the merge would change the text of note `note`, whose file gave
// `diskNote`.
bool textWouldChange(const Note &note, const Note &diskNote, const QHash<QUuid, NoteContent> &lastKnown)
{
    // The file as the model last saw it first: after the model's own save
    // both share one buffer, and the comparison of the whole note with
    // the model's newer text is not needed.
    const auto known = lastKnown.constFind(note.id);
    if (known != lastKnown.cend() && NoteContent::identical(known.value(), diskNote.content))
        return false;
    return !(diskNote.content == note.content);
}

} // namespace

FolderReconciler::FolderReconciler(NoteList &list, NoteSaver &saver, OwnFileChanges &changes,
                                   FileStorageService &storage, QObject *model)
    : QObject(model)
    , m_list(list)
    , m_saver(saver)
    , m_changes(changes)
    , m_storage(storage)
{
    m_reconcileTimer = ModelWait::make(model, reconcileDelayMs, "reconcile");
    connect(m_reconcileTimer, &QTimer::timeout, this, &FolderReconciler::requestReconcile);
    connect(&m_scan, &QFutureWatcher<ScanOutcome>::finished, this, &FolderReconciler::scanFinished);
}

void FolderReconciler::takeRecords(FolderScanner::Records records)
{
    m_records = std::move(records);
}

void FolderReconciler::folderChanged(FolderScanner::Records records)
{
    m_changes.folderChanged();
    m_records = std::move(records);
}

void FolderReconciler::startFolderWatcher()
{
    delete m_folderWatcher;
    m_folderWatcher = nullptr;
    const QString folder = m_storage.notesDirectory();
    // The folder as its notes were read: writes into it check that its
    // path still leads to this drive.
    m_storage.rememberFolderDevices();
    auto *watcher = new FolderWatcher(folder, this);
    if (!watcher->isWatching()) {
        delete watcher; // outside changes are then merged on activation only
        return;
    }
    connect(watcher, &FolderWatcher::changed, this, &FolderReconciler::scheduleReconcile);
    connect(watcher, &FolderWatcher::changed, this, &FolderReconciler::folderEvent);
    m_folderWatcher = watcher;
}

bool FolderReconciler::isWatchingFolder() const
{
    return m_folderWatcher && m_folderWatcher->isWatching();
}

void FolderReconciler::scheduleReconcile()
{
    m_reconcileTimer->start(); // restarts the 0.4 s wait
}

void FolderReconciler::renamingEnded()
{
    if (std::exchange(m_askedWhileRenaming, false))
        scheduleReconcile();
}

bool FolderReconciler::folderCanBeListed() const
{
    const QByteArray path = QFile::encodeName(m_storage.notesDirectory());
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

// ---------------------------------------------------------------- scanning

void FolderReconciler::reconcileWithDisk()
{
    if (!m_storage.folderState().isOk())
        return;
    if (m_list.isBeingWalked()) {
        // Asked again from inside a pass (an event loop run from inside
        // it): the running pass walks the list by position, so the new one
        // waits until it is done.
        scheduleReconcile();
        return;
    }
    applyScan(m_storage.scanNotes(m_records, m_changes.untrusted(), m_changes.ownWrites()), std::nullopt);
}

void FolderReconciler::requestReconcile()
{
    if (!m_storage.folderState().isOk())
        return;
    if (m_renaming) {
        // Every step of the renaming would make the scan out of date; the
        // pass runs once the renaming is done or stopped.
        m_askedWhileRenaming = true;
        return;
    }
    if (m_scanRunning) {
        m_scanAgain = true; // once the running scan is in
        return;
    }
    m_scanRunning = true;
    m_scanAgain = false;
    // Everything the worker needs is copied here; the copies share their
    // data with the model's until the model changes it.
    const QString folder = m_storage.notesDirectory();
    const QString indexPath = m_storage.indexFilePath();
    const std::chrono::nanoseconds trustMargin = m_storage.trustMargin();
    const FolderScanner::Records records = m_records;
    const FolderScanner::Untrusted untrusted = m_changes.untrusted();
    const FolderScanner::OwnWrites own = m_changes.ownWrites();
    const QList<Note> notes = m_list.notes();
    const QSet<QUuid> dirty = m_saver.dirtyIDs();
    const QHash<QUuid, NoteContent> lastKnown = m_saver.lastKnownOnDisk();
    const quint64 epoch = m_changes.count();
    m_scan.setFuture(QtConcurrent::run([=] {
        ScanOutcome outcome;
        outcome.scan = FolderScanner::scan(folder, indexPath, records, untrusted, trustMargin, own);
        outcome.wouldChange = outcome.scan.listed
            && mergeWouldChange(notes, dirty, lastKnown, outcome.scan.notes, FolderCase::of(folder));
        outcome.epoch = epoch;
        return outcome;
    }));
}

void FolderReconciler::scanFinished()
{
    m_scanRunning = false;
    ScanOutcome outcome = m_scan.future().takeResult();
    if (m_list.isBeingWalked()) {
        // In through an event loop run from inside a merge: that merge
        // walks the list by position, so the pass comes due once more (and
        // runs when the merge is done) rather than now.
        scheduleReconcile();
        return;
    }
    if (outcome.epoch != m_changes.count()) {
        // The model changed files of the folder (or merged) since the scan
        // began, so what the scan read may be older than the model's own
        // writes: scan again rather than merge old contents.
        requestReconcile();
        return;
    }
    if (m_storage.folderState().isOk())
        applyScan(std::move(outcome.scan), outcome.wouldChange);
    if (m_scanAgain)
        requestReconcile();
}

bool FolderReconciler::mergeWouldChange(const QList<Note> &notes, const QSet<QUuid> &dirty,
                                        const QHash<QUuid, NoteContent> &lastKnown, const QList<Note> &disk,
                                        const FolderCase &names)
{
    // The decisions of mergeDisk(), without acting on them. Runs on the
    // scan's worker thread, so its cost (a name lookup per note) never
    // reaches the window.
    QHash<QString, qsizetype> byName;
    byName.reserve(disk.size());
    for (qsizetype i = disk.size() - 1; i >= 0; --i) // backwards, so the first of equal names wins
        byName.insert(names.key(disk.at(i).filename), i);
    // Files whose name some note has; any other file is new.
    QSet<qsizetype> matched;
    matched.reserve(disk.size());
    for (const Note &note : notes) {
        const auto found = byName.constFind(names.key(note.filename));
        if (found == byName.cend()) {
            if (!dirty.contains(note.id))
                return true; // its file is gone
            continue;
        }
        matched.insert(found.value());
        const Note &diskNote = disk.at(found.value());
        if (note.filename != diskNote.filename || textWouldChange(note, diskNote, lastKnown))
            return true;
    }
    return matched.size() != byName.size(); // a new file
}

// ---------------------------------------------------------------- merging

void FolderReconciler::applyScan(FolderScanner::Result scan, std::optional<bool> wouldChange)
{
    m_list.beginWalk();
    const auto done = qScopeGuard([this] { m_list.endWalk(); });
    // A folder that is gone, moved, unmounted or unreadable lists as empty;
    // taking that at face value would drop every clean note. Such a pass
    // changes nothing.
    if (!scan.listed || !folderCanBeListed())
        return;
    for (const QString &path : std::as_const(scan.placeholders))
        m_storage.downloadPlaceholder(path);
    const QList<Note> &disk = scan.notes;
    // The path leads to another mount or device than the one the notes
    // were read from: the drive was unmounted (or a bind mount undone) and
    // its mount point is showing, or another drive is there. A drive back
    // under a new number that holds this folder's notes is taken as the
    // folder's own by the storage service.
    if (m_storage.notesFolderMovedAway())
        return;
    if (!isWatchingFolder())
        startFolderWatcher(); // the folder is back after it went away
    // What the scan saw is what the next one compares with; files written
    // by the merge below are marked again as they are written.
    m_records = std::move(scan.records);
    m_changes.clear();
    if (!wouldChange)
        wouldChange = mergeWouldChange(m_list.notes(), m_saver.dirtyIDs(), m_saver.lastKnownOnDisk(), disk,
                                       m_storage.folderCase());
    if (!*wouldChange)
        return; // nothing differs: nothing is written, the selection stays
    m_changes.merged();
    mergeDisk(disk);
}

void FolderReconciler::mergeDisk(const QList<Note> &disk)
{
    // Files and notes are matched by name the way the folder tells names
    // apart: exactly, or lower-cased on a folder that ignores letter case.
    const FolderCase names = m_storage.folderCase();
    QHash<QString, int> byName;
    byName.reserve(disk.size());
    for (int i = 0; i < disk.size(); ++i) {
        const QString key = names.key(disk.at(i).filename);
        if (!byName.contains(key))
            byName.insert(key, i);
    }

    bool changed = false;
    QList<QString> keys;
    keys.reserve(m_list.size());
    {
        QList<Note> kept;
        kept.reserve(m_list.size());
        for (const Note &note : m_list.notes()) {
            QString key = names.key(note.filename);
            if (byName.contains(key) || m_saver.dirtyIDs().contains(note.id)) {
                kept.append(note);
                keys.append(std::move(key));
            }
        }
        if (kept.size() != m_list.size()) {
            changed = true;
            m_list.setNotes(std::move(kept));
        }
    }

    for (qsizetype i = m_list.size() - 1; i >= 0; --i) {
        const QString &key = keys.at(i);
        const auto found = byName.constFind(key);
        if (found == byName.cend())
            continue;
        const Note &diskNote = disk.at(found.value());
        if (m_list.at(i).filename != diskNote.filename) {
            // Another program changed only the letter case of the name on a
            // folder that ignores case: the note follows the file, so its
            // name shows what the folder shows.
            m_list.setFilename(i, diskNote.filename);
            changed = true;
        }
        const Note note = m_list.at(i);
        const auto known = m_saver.lastKnownOnDisk().constFind(note.id);
        if (known != m_saver.lastKnownOnDisk().cend() && NoteContent::identical(known.value(), diskNote.content))
            continue; // the file holds what the model last saw; any newer text waits for its save
        if (diskNote.content == note.content)
            continue;
        if (!m_saver.dirtyIDs().contains(note.id)) {
            m_saver.setLastKnownOnDisk(note.id, diskNote.content);
            m_list.takeText(i, diskNote);
        } else {
            m_saver.keepAsConflictCopy(note.id, diskNote);
            // the copy now stands at i, the note at i + 1; keys below i are done
        }
        changed = true;
    }
    // Conflict copies written by this pass count as listed too.
    QSet<QString> listed;
    for (const Note &note : m_list.notes())
        listed.insert(names.key(note.filename));

    QList<Note> added;
    for (const Note &diskNote : disk)
        if (!listed.contains(names.key(diskNote.filename)))
            added.append(diskNote);
    std::stable_sort(added.begin(), added.end(),
                     [](const Note &a, const Note &b) { return a.modifiedAt > b.modifiedAt; });

    if (added.isEmpty() && !changed)
        return; // nothing differs: nothing is written, the selection stays
    for (const Note &note : std::as_const(added))
        m_saver.setLastKnownOnDisk(note.id, note.content);
    m_list.setNotes(added + m_list.notes());
    m_list.announceChange();
    m_list.writeIndex();
    m_list.keepSelectionListed();
    if (m_list.isEmpty())
        emit listEmptied();
}
