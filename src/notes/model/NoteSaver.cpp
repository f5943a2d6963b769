#include "notes/model/NoteSaver.h"

#include "notes/model/ModelWait.h"
#include "notes/model/NoteList.h"
#include "notes/model/OwnFileChanges.h"
#include "notes/storage/FileStorageService.h"
#include "notes/storage/ReadableNames.h"
#include "notes/storage/NoteFileWriter.h"
#include "notes/storage/RecoveryFolder.h"
#include "platform/Logging.h"

#include <QFileInfo>
#include <QTimer>

namespace {

// Whether bytes read from a note's file are the text the model expects
// there (a UTF-8 byte-order mark in front is no difference).
bool fileHolds(const QByteArray &bytes, const NoteContent &text)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray utf8 = text.toUtf8();
    if (bytes == utf8)
        return true;
    if (bytes.startsWith(bom) && bytes.size() == utf8.size() + bom.size()
        && QByteArrayView(bytes).sliced(bom.size()) == QByteArrayView(utf8))
        return true;
    return NoteContent(QString::fromUtf8(bytes)) == text;
}

// A file time as a scan of the folder gives it.
QDateTime dateOf(qint64 ns)
{
    return QDateTime::fromMSecsSinceEpoch(ns / 1'000'000, Qt::UTC);
}

// The description of a note file that could not be saved.
QString saveFailure(const QString &filename, const QString &folder, const QString &reason)
{
    return QStringLiteral("The file \u201C%1\u201D couldn\u2019t be saved in the folder \u201C%2\u201D. %3.")
        .arg(filename, QFileInfo(folder).fileName(), reason);
}

} // namespace

NoteSaver::NoteSaver(NoteList &list, OwnFileChanges &changes, FileStorageService &storage, QObject *model,
                     RetryDelays retry)
    : QObject(model)
    , m_list(list)
    , m_changes(changes)
    , m_storage(storage)
    , m_retry(retry)
    , m_retryDelayMs(retry.firstMs)
{
    // The waits are the model's children, named, so that tests can wait
    // until they are over; each is precise (a coarse timer may end up to 5%
    // early).
    // Each new edit restarts the wait and replaces the note waiting.
    m_saveTimer = ModelWait::make(model, saveDelayMs, "save");
    connect(m_saveTimer, &QTimer::timeout, this, &NoteSaver::saveDebounceFired);
    // Steady typing never pauses for the save wait: the edits are written at
    // the latest this long after the first unsaved one.
    m_saveDeadlineTimer = ModelWait::make(model, saveLongestWaitMs, "saveLongestWait");
    connect(m_saveDeadlineTimer, &QTimer::timeout, this, [this] {
        m_saveTimer->stop();
        saveDebounceFired();
    });
    m_renameTimer = ModelWait::make(model, renameDelayMs, "rename");
    connect(m_renameTimer, &QTimer::timeout, this, &NoteSaver::renameDebounceFired);
    // A failed write is tried again on its own: the folder may come back
    // while the user types nothing more.
    m_retryTimer = ModelWait::make(model, retry.firstMs, "saveRetry");
    connect(m_retryTimer, &QTimer::timeout, this, &NoteSaver::retryFired);
    connect(this, &NoteSaver::saveFailuresChanged, this, &NoteSaver::scheduleRetry);
    connect(&m_list, &NoteList::notesChanged, this, &NoteSaver::dropFailuresOfUnlistedNotes);
}

void NoteSaver::noteEdited(const QUuid &id)
{
    m_dirtyIDs.insert(id);
    m_pendingSaveID = id;
    m_saveTimer->start();
    if (!m_saveDeadlineTimer->isActive())
        m_saveDeadlineTimer->start();
    m_pendingRenameID = id;
    m_renameTimer->start();
}

void NoteSaver::forgetFiles()
{
    m_lastKnownOnDisk.clear();
    m_writtenFiles.clear();
}

// ---------------------------------------------------------------- saving

void NoteSaver::saveDebounceFired()
{
    if (!m_pendingSaveID)
        return;
    if (m_list.isBeingWalked()) {
        // A pass is under way (an event loop run from inside it): a save now
        // could insert a conflict copy under the pass's feet. It runs once
        // the pass is done.
        m_saveTimer->start();
        return;
    }
    m_saveDeadlineTimer->stop();
    const QUuid named = *m_pendingSaveID;
    m_pendingSaveID.reset();

    // The note of the last edit first, then every other note edited since its
    // last write: an edit of another note within the wait must not leave
    // this one unwritten.
    QList<QUuid> order{named};
    for (const QUuid &id : std::as_const(m_dirtyIDs))
        if (id != named)
            order.append(id);
    for (const QUuid &id : order) {
        if (!m_dirtyIDs.contains(id))
            continue; // nothing new to write: flushed, or a clash settled it
        const int i = m_list.indexOf(id);
        if (i < 0)
            continue; // not in the list: nothing is written, it stays dirty
        // A note whose write failed stays dirty: the next save or flush tries
        // again, and no pass drops it while it has no file.
        if (save(m_list.at(i))) {
            m_dirtyIDs.remove(id);
            keepWrittenText(i);
        }
    }
}

bool NoteSaver::save(const Note &given)
{
    Note note = given;
    if (note.filename.isEmpty()) {
        clearSaveFailure(note.id);
        m_lastKnownOnDisk.insert(note.id, note.content);
        return true;
    }
    const QString folder = m_storage.notesDirectory();
    // A folder whose drive went away: what would be written now would land
    // at the mount point left behind, hidden once the drive is back.
    if (const std::optional<QString> away = m_storage.notesFolderMovedAway()) {
        reportSaveFailure(note, saveFailure(note.filename, folder, *away));
        return false;
    }

    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = folder + QLatin1Char('/') + note.filename;
        std::function<bool(const QByteArray &)> expected;
        std::optional<NoteFileWriter::Identity> lastWritten;
        const auto known = m_lastKnownOnDisk.constFind(note.id);
        if (known != m_lastKnownOnDisk.cend()) {
            // The file this model last wrote, while the model still takes it
            // for the file's text: a file that kept its identity since is
            // replaced without being read back (a 1 MB note took ~9% of the
            // CPU of typing for that read).
            const auto own = m_writtenFiles.constFind(note.id);
            if (own != m_writtenFiles.cend() && own->filename == note.filename
                && own->content.sharesBufferWith(known.value()))
                lastWritten = own->identity;
            // The file may hold what the model last saw of it, or already the
            // very text being saved (another copy of the same edit, synced
            // from elsewhere): in neither case is anything of another
            // program's lost by writing.
            const NoteContent text = known.value();
            const NoteContent saving = note.content;
            expected = [text, saving](const QByteArray &bytes) {
                return fileHolds(bytes, text) || fileHolds(bytes, saving);
            };
        }
        m_changes.touched(note.filename);
        const QByteArray bytes = note.fileBytes();
        const NoteFileWriter::Outcome outcome = NoteFileWriter::write(path, bytes, expected, lastWritten);
        m_writtenFiles.remove(note.id);

        switch (outcome.kind) {
        case NoteFileWriter::Outcome::Kind::Written: {
            clearSaveFailure(note.id);
            // What the file now holds, in the compact form: the text's bytes
            // (shared with the note when it holds them already).
            const NoteContent written = note.content.isUtf8()
                ? note.content
                : NoteContent::fromValidUtf8(note.byteOrderMark ? bytes.sliced(3) : bytes);
            m_lastKnownOnDisk.insert(note.id, written);
            if (outcome.identity) {
                m_writtenFiles.insert(note.id, {note.filename, *outcome.identity, written});
                // The file as a scan would read it now.
                Note onDisk = note;
                onDisk.content = written;
                onDisk.modifiedAt = dateOf(outcome.identity->stamp.modifiedNs);
                if (outcome.identity->bornNs != 0)
                    onDisk.createdAt = dateOf(outcome.identity->bornNs);
                m_changes.wrote(onDisk, *outcome.identity);
            }
            return true;
        }

        case NoteFileWriter::Outcome::Kind::Failed:
            reportSaveFailure(note, saveFailure(note.filename, folder, outcome.error));
            return false;

        case NoteFileWriter::Outcome::Kind::Clash:
            if (!expected) {
                // The model never saw a file under this name (a new note or a
                // conflict copy whose name was taken meanwhile): the note moves
                // to the next free name, and the stranger's file stays.
                note.filename = ReadableNames::freeFileName(note.filename, folder);
                const int i = m_list.indexOf(note.id);
                if (i >= 0) {
                    m_list.setFilename(i, note.filename);
                    m_list.announceChange();
                    m_list.writeIndex();
                }
                m_list.followRename(note.id, note.filename);
                continue;
            }
            // Another program changed the file since the model last read or
            // wrote it: keep both, as a reconciliation would.
            keepAsConflictCopy(note.id, FileStorageService::readNoteFile(path, {}));
            return false;
        }
    }
    reportSaveFailure(note, tr("No free file name was found."));
    return false;
}

void NoteSaver::keepWrittenText(int i)
{
    const Note &note = m_list.at(i);
    const std::optional<Note> &current = m_list.currentNote();
    if (note.content.isUtf8() || (current && current->id == note.id))
        return;
    // A note outside the editor holds its text as written, in the compact
    // form that the model also remembers as the file's.
    const auto known = m_lastKnownOnDisk.constFind(note.id);
    if (known != m_lastKnownOnDisk.cend() && known->isUtf8() && NoteContent::identical(*known, note.content))
        m_list.setContent(i, *known);
}

void NoteSaver::flushPendingSaves()
{
    const QList<QUuid> ids = m_dirtyIDs.values();
    for (const QUuid &id : ids) {
        if (!m_dirtyIDs.contains(id))
            continue;
        const int i = m_list.indexOf(id);
        // Notes no longer listed have nothing to write; a failed write keeps
        // its note dirty for the next try.
        if (i < 0) {
            m_dirtyIDs.remove(id);
        } else if (save(m_list.at(i))) {
            m_dirtyIDs.remove(id);
            keepWrittenText(i);
        }
    }
}

NoteSaver::QuitFlush NoteSaver::flushBeforeQuit()
{
    flushPendingSaves();
    QuitFlush result;
    for (const Note &note : m_list.notes()) {
        if (!m_dirtyIDs.contains(note.id))
            continue;
        const auto kept = m_keptCopies.constFind(note.id);
        // A text that only the log holds is tried again.
        if (kept != m_keptCopies.cend() && !kept->path.isEmpty()
            && NoteContent::identical(kept->content, note.content)) {
            result.kept.append({note.title(), kept->path, false});
            continue;
        }
        const RecoveryFolder::Outcome outcome = m_fallback.keepInFolder(note.filename, note.fileBytes());
        if (outcome.written()) {
            m_keptCopies.insert(note.id, {note.content, outcome.path});
            result.kept.append({note.title(), outcome.path, true});
            qCWarning(lcNotes).noquote() << "Could not save" << note.filename << "in the notes folder; its text is in"
                                         << outcome.path;
        } else {
            result.lost.append(note);
            result.error = outcome.error;
            result.lostFolder = outcome.folder;
            qCCritical(lcNotes).noquote() << "Could not save" << note.filename
                                          << "in the notes folder nor keep a copy in" << outcome.folder
                                          << "-" << outcome.error;
        }
    }
    return result;
}

void NoteSaver::flushAtExit()
{
    flushPendingSaves();
    for (const Note &note : m_list.notes()) {
        if (!m_dirtyIDs.contains(note.id))
            continue;
        const auto kept = m_keptCopies.constFind(note.id);
        if (kept != m_keptCopies.cend() && NoteContent::identical(kept->content, note.content))
            continue;
        m_keptCopies.insert(note.id, {note.content, m_fallback.keep(note.filename, note.fileBytes())});
    }
}

// ---------------------------------------------------------------- trying again

void NoteSaver::scheduleRetry()
{
    if (m_saveFailures.isEmpty()) {
        // Every write landed: the next failure starts with the short wait.
        m_retryTimer->stop();
        m_retryDelayMs = m_retry.firstMs;
        return;
    }
    if (!m_retryTimer->isActive())
        m_retryTimer->start(m_retryDelayMs);
}

void NoteSaver::retryFired()
{
    retryFailedSaves();
    if (!m_saveFailures.isEmpty()) {
        // Still failing: wait longer before the next try.
        m_retryDelayMs = std::min(m_retryDelayMs * 2, m_retry.longestMs);
        m_retryTimer->start(m_retryDelayMs);
    }
}

void NoteSaver::retryFailedSaves()
{
    if (m_saveFailures.isEmpty())
        return;
    if (m_list.isBeingWalked()) {
        // A pass is under way (an event loop run from inside it): the list
        // must not change under it. The wait tries again.
        if (!m_retryTimer->isActive())
            m_retryTimer->start(m_retryDelayMs);
        return;
    }
    // The notes whose write failed; a save of one may change the list (a
    // conflict copy, a free name), so each is looked up as it comes.
    QList<QUuid> failed;
    failed.reserve(m_saveFailures.size());
    for (const SaveFailure &f : std::as_const(m_saveFailures))
        failed.append(f.noteID);
    for (const QUuid &id : std::as_const(failed)) {
        const int i = m_list.indexOf(id);
        if (i < 0)
            continue;
        if (save(m_list.at(i))) {
            m_dirtyIDs.remove(id);
            if (const int written = m_list.indexOf(id); written >= 0)
                keepWrittenText(written);
        }
    }
}

void NoteSaver::folderChanged()
{
    if (m_saveFailures.isEmpty())
        return;
    if (m_lastFailure.isValid() && m_lastFailure.elapsed() < m_retry.quietMs)
        return; // the folder events of that very failure, most likely; the wait tries again
    retryFired();
}

// ---------------------------------------------------------------- save failures

void NoteSaver::reportSaveFailure(const Note &note, const QString &error)
{
    m_lastFailure.start();
    for (const SaveFailure &reported : std::as_const(m_saveFailures))
        if (reported.noteID == note.id)
            return;
    // Told in the window, never by a modal alert: a write fails while the
    // user types, and a modal would swallow the keys typed after it opened.
    SaveFailure failure;
    failure.noteID = note.id;
    failure.message = QStringLiteral("Could not save \u201C") + note.title() + QStringLiteral("\u201D");
    failure.informativeText =
        error + QStringLiteral("\n\nYour text is still in the editor. Vellomar tries again as you type.");
    m_saveFailures.append(failure);
    emit saveFailuresChanged();
}

void NoteSaver::clearSaveFailure(const QUuid &id)
{
    if (m_saveFailures.removeIf([&id](const SaveFailure &f) { return f.noteID == id; }) > 0)
        emit saveFailuresChanged();
}

void NoteSaver::dropFailuresOfUnlistedNotes()
{
    if (m_saveFailures.isEmpty())
        return;
    // A note that left the list is never saved again: its report goes.
    if (m_saveFailures.removeIf([this](const SaveFailure &f) { return m_list.indexOf(f.noteID) < 0; }) > 0)
        emit saveFailuresChanged();
}

// ---------------------------------------------------------------- readable names

void NoteSaver::renameDebounceFired()
{
    if (!m_pendingRenameID)
        return;
    const QUuid id = *m_pendingRenameID;
    m_pendingRenameID.reset();
    const int i = m_list.indexOf(id);
    if (i < 0)
        return;
    const QString oldName = m_list.at(i).filename;
    const std::optional<QString> name = m_storage.renameToReadableName(m_list.at(i));
    if (!name)
        return;
    m_changes.touched(oldName);
    m_changes.touched(*name);
    m_list.setFilename(i, *name);
    m_list.announceChange(id);
    m_list.followRename(id, *name);
    m_list.writeIndex();
}

// ---------------------------------------------------------------- conflict copies

void NoteSaver::keepAsConflictCopy(QUuid id, const std::optional<Note> &diskNote)
{
    const int i = m_list.indexOf(id);
    if (i < 0)
        return;
    const Note copy = makeConflictCopy(m_list.at(i));

    // The model's state is settled before anything is written: whoever
    // hears of the write (a failure is reported) sees a whole model.
    if (diskNote) {
        m_lastKnownOnDisk.insert(id, diskNote->content);
        m_list.takeText(i, *diskNote);
    }
    m_dirtyIDs.remove(id);
    // The model's text lives on in the copy, directly above the note. The
    // copy counts as dirty until its file is written, so that no pass drops
    // it for want of a file and the next save or flush writes it.
    m_list.insert(i, copy);
    m_dirtyIDs.insert(copy.id);
    m_list.announceChange();
    m_list.writeIndex();
    const std::optional<Note> &current = m_list.currentNote();
    if (current && current->id == id)
        m_list.setCurrentNote(m_list.at(i + 1), diskNote.has_value());

    if (save(copy))
        m_dirtyIDs.remove(copy.id);
}

Note NoteSaver::makeConflictCopy(const Note &note)
{
    QString base = note.filename;
    const QString extension = FileStorageService::pathExtension(base);
    if (!extension.isEmpty())
        base.chop(extension.size() + 1);
    // The base gives way when the name would be too long; the date stays.
    const QDateTime now = m_conflictClock();
    const QString dated = QStringLiteral(" (conflict ") + now.date().toString(Qt::ISODate) + QLatin1Char(')');
    const QString folder = m_storage.notesDirectory();
    const QString name = ReadableNames::freeFileName(base, dated, QStringLiteral(".md"), [&](const QString &candidate) {
        return FileStorageService::entryExists(folder + QLatin1Char('/') + candidate);
    });
    return Note{QUuid::createUuid(), note.content, now, now, name};
}
