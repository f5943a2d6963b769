#include "notes/model/FolderReconciler.h"

#include "notes/model/NoteSaver.h"
#include "notes/model/NotesManager.h"
#include "notes/model/ReadableNameAdoption.h"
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

FolderReconciler::FolderReconciler(NotesManager &model, FileStorageService &storage)
    : QObject(&model)
    , m_model(model)
    , m_storage(storage)
{
    m_reconcileTimer = NotesManager::makeWait(&model, reconcileDelayMs, "reconcile");
    connect(m_reconcileTimer, &QTimer::timeout, this, &FolderReconciler::requestReconcile);
    connect(&m_scan, &QFutureWatcher<ScanOutcome>::finished, this, &FolderReconciler::scanFinished);
}

void FolderReconciler::takeRecords(FolderScanner::Records records)
{
    m_records = std::move(records);
}

void FolderReconciler::folderChanged(FolderScanner::Records records)
{
    ++m_epoch;
    m_records = std::move(records);
    m_untrusted.clear();
    m_ownWrites.clear();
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
    // A folder that comes back (moved back, made writable again) gets the
    // writes that failed while it was away.
    connect(watcher, &FolderWatcher::changed, m_model.m_saver, &NoteSaver::folderChanged);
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

void FolderReconciler::touchedFile(const QString &filename)
{
    ++m_epoch;
    if (filename.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(filename);
    m_untrusted.insert(name);
    m_ownWrites.remove(name);
}

void FolderReconciler::wroteFile(const Note &note, const NoteFileWriter::Identity &identity)
{
    // Always after touchedFile() of the same name, which made any scan under
    // way out of date.
    const QByteArray name = QFile::encodeName(note.filename);
    m_untrusted.remove(name);
    m_ownWrites.insert(name, {identity.device, identity.stamp, note});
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
    if (m_merging) {
        // Asked again from inside a pass (an event loop run from inside
        // it): the running pass walks the list by position, so the new one
        // waits until it is done.
        scheduleReconcile();
        return;
    }
    applyScan(m_storage.scanNotes(m_records, m_untrusted, m_ownWrites), std::nullopt);
}

void FolderReconciler::requestReconcile()
{
    if (!m_storage.folderState().isOk())
        return;
    if (m_model.m_adoption->isRunning()) {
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
    const FolderScanner::Untrusted untrusted = m_untrusted;
    const FolderScanner::OwnWrites own = m_ownWrites;
    const QList<Note> notes = m_model.m_notes;
    const QSet<QUuid> dirty = m_model.m_saver->dirtyIDs();
    const QHash<QUuid, NoteContent> lastKnown = m_model.m_saver->lastKnownOnDisk();
    const quint64 epoch = m_epoch;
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
    if (m_merging) {
        // In through an event loop run from inside a merge: that merge
        // walks the list by position, so the pass comes due once more (and
        // runs when the merge is done) rather than now.
        scheduleReconcile();
        return;
    }
    if (outcome.epoch != m_epoch) {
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
    m_merging = true;
    const auto done = qScopeGuard([this] { m_merging = false; });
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
    m_untrusted.clear();
    m_ownWrites.clear();
    const NoteSaver &saver = *m_model.m_saver;
    if (!wouldChange)
        wouldChange = mergeWouldChange(m_model.m_notes, saver.dirtyIDs(), saver.lastKnownOnDisk(), disk,
                                       m_storage.folderCase());
    if (!*wouldChange)
        return; // nothing differs: nothing is written, the selection stays
    ++m_epoch;
    mergeDisk(disk);
}

void FolderReconciler::mergeDisk(const QList<Note> &disk)
{
    NoteSaver &saver = *m_model.m_saver;
    QList<Note> &notes = m_model.m_notes;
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
    keys.reserve(notes.size());
    {
        QList<Note> kept;
        kept.reserve(notes.size());
        for (const Note &note : std::as_const(notes)) {
            QString key = names.key(note.filename);
            if (byName.contains(key) || saver.dirtyIDs().contains(note.id)) {
                kept.append(note);
                keys.append(std::move(key));
            }
        }
        if (kept.size() != notes.size()) {
            changed = true;
            notes = std::move(kept);
        }
    }

    for (qsizetype i = notes.size() - 1; i >= 0; --i) {
        const QString &key = keys.at(i);
        const auto found = byName.constFind(key);
        if (found == byName.cend())
            continue;
        const Note &diskNote = disk.at(found.value());
        if (notes.at(i).filename != diskNote.filename) {
            // Another program changed only the letter case of the name on a
            // folder that ignores case: the note follows the file, so its
            // name shows what the folder shows.
            notes[i].filename = diskNote.filename;
            changed = true;
        }
        const Note note = notes.at(i);
        const auto known = saver.lastKnownOnDisk().constFind(note.id);
        if (known != saver.lastKnownOnDisk().cend() && NoteContent::identical(known.value(), diskNote.content))
            continue; // the file holds what the model last saw; any newer text waits for its save
        if (diskNote.content == note.content)
            continue;
        if (!saver.dirtyIDs().contains(note.id)) {
            saver.setLastKnownOnDisk(note.id, diskNote.content);
            notes[i].content = diskNote.content;
            notes[i].byteOrderMark = diskNote.byteOrderMark;
            notes[i].modifiedAt = diskNote.modifiedAt;
        } else {
            saver.keepAsConflictCopy(note.id, diskNote);
            // the copy now stands at i, the note at i + 1; keys below i are done
        }
        changed = true;
    }
    // Conflict copies written by this pass count as listed too.
    QSet<QString> listed;
    for (const Note &note : std::as_const(notes))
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
        saver.setLastKnownOnDisk(note.id, note.content);
    notes = added + notes;
    m_model.announceChange();
    m_model.writeIndex();
    m_model.keepSelectionListed();
}
