#include "notes/model/NotesManager.h"

#include "notes/model/FolderReconciler.h"
#include "notes/model/NoteOrder.h"
#include "notes/model/NoteSaver.h"
#include "notes/model/ReadableNameAdoption.h"
#include "notes/storage/ReadableNames.h"
#include "platform/Dialogs.h"
#include "platform/Notifications.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <utility>

namespace {

// The saved order from the index as a scan read it; none when the scan read
// no index or an empty one.
std::optional<QList<QUuid>> savedOrderOf(std::optional<QList<QUuid>> indexOrder)
{
    if (!indexOrder || indexOrder->isEmpty())
        return std::nullopt;
    return indexOrder;
}

} // namespace

NotesManager::NotesManager(FileStorageService &storage, QObject *parent, int renamesPerAdoptionStep,
                           SaveRetryDelays saveRetry)
    : QObject(parent)
    , m_storage(storage)
    , m_saver(new NoteSaver(*this, storage, saveRetry))
    , m_reconciler(new FolderReconciler(*this, storage))
    , m_adoption(new ReadableNameAdoption(*this, storage, renamesPerAdoptionStep))
{
    connect(m_saver, &NoteSaver::saveFailuresChanged, this, &NotesManager::saveFailuresChanged);
    loadInitialNotes();
    startObserving();
}

NotesManager::~NotesManager()
{
    m_adoption->stop(); // the next start carries on with the renaming
    // Nothing typed may be lost when the window's model goes away without
    // its host having flushed.
    m_saver->flushAtExit();
    m_observers.clear();
}

QTimer *NotesManager::makeWait(NotesManager *model, int intervalMs, const char *name)
{
    auto *timer = new QTimer(model);
    timer->setObjectName(QLatin1String(name));
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(intervalMs);
    return timer;
}

// ---------------------------------------------------------------- accessors

QList<Note> NotesManager::openNotes() const
{
    QList<Note> result;
    for (const QUuid &id : m_openNoteIDs) {
        const int i = indexOf(id);
        if (i >= 0)
            result.append(m_notes.at(i));
    }
    return result;
}

const QList<NotesManager::SaveFailure> &NotesManager::saveFailures() const
{
    return m_saver->saveFailures();
}

const QSet<QUuid> &NotesManager::dirtyIDs() const
{
    return m_saver->dirtyIDs();
}

bool NotesManager::isWatchingFolder() const
{
    return m_reconciler->isWatchingFolder();
}

bool NotesManager::isScanning() const
{
    return m_reconciler->isScanning();
}

bool NotesManager::isAdoptingNames() const
{
    return m_adoption->isRunning();
}

void NotesManager::setRecoveryFallback(RecoveryFallback fallback)
{
    m_saver->setRecoveryFallback(std::move(fallback));
}

void NotesManager::setConflictClock(std::function<QDateTime()> now)
{
    m_saver->setConflictClock(std::move(now));
}

int NotesManager::indexOf(const QUuid &id) const
{
    for (int i = 0; i < m_notes.size(); ++i)
        if (m_notes.at(i).id == id)
            return i;
    return -1;
}

void NotesManager::announceChange(std::optional<QUuid> changedInPlace)
{
    if (changedInPlace) {
        emit noteChanged(*changedInPlace);
        return;
    }
    emit notesChanged();
    m_saver->dropFailuresOfUnlistedNotes();
}

void NotesManager::setCurrentNote(std::optional<Note> note)
{
    if (m_currentNote.has_value() == note.has_value() && (!note || *m_currentNote == *note))
        return;
    const std::optional<QUuid> previous = m_currentNote ? std::optional<QUuid>(m_currentNote->id) : std::nullopt;
    m_currentNote = std::move(note);
    if (m_currentNote)
        m_currentNote->content = m_currentNote->content.toString(); // the editor works on UTF-16
    if (previous && (!m_currentNote || m_currentNote->id != *previous)) {
        // The note left the editor: its list entry goes back to the compact form.
        const int i = indexOf(*previous);
        if (i >= 0 && !m_notes.at(i).content.isUtf8())
            m_notes[i].content = m_notes.at(i).content.compacted();
    }
    emit currentNoteChanged();
}

void NotesManager::followRename(const QUuid &id, const QString &filename)
{
    if (!m_currentNote || m_currentNote->id != id)
        return;
    Note current = *m_currentNote;
    current.filename = filename;
    setCurrentNote(current);
}

void NotesManager::setOpenNoteIDs(QList<QUuid> ids)
{
    if (ids == m_openNoteIDs)
        return;
    m_openNoteIDs = std::move(ids);
    emit openNoteIDsChanged();
}

void NotesManager::keepSelectionListed()
{
    std::optional<Note> current;
    if (m_currentNote) {
        const int i = indexOf(m_currentNote->id);
        if (i >= 0)
            current = m_notes.at(i);
    }
    if (!current && !m_notes.isEmpty())
        current = m_notes.first();
    setCurrentNote(current);

    QList<QUuid> open;
    for (const QUuid &id : std::as_const(m_openNoteIDs))
        if (indexOf(id) >= 0)
            open.append(id);
    if (m_currentNote && !open.contains(m_currentNote->id))
        open.append(m_currentNote->id);
    setOpenNoteIDs(open);

    if (m_notes.isEmpty())
        createNote();
}

void NotesManager::writeIndex()
{
    m_storage.writeIndex(m_notes); // a failure is ignored; the next change writes it again
}

int NotesManager::alert(const AlertRequest &request)
{
    ++m_alertDepth;
    const auto done = qScopeGuard([this] { --m_alertDepth; });
    return Dialogs::current().alert(request);
}

// ---------------------------------------------------------------- observing

void NotesManager::startObserving()
{
    QPointer<NotesManager> self(this);
    NotificationCenter &center = NotificationCenter::shared();
    m_observers.push_back(center.observe(Notifications::willChangeNotesFolder, [self](const QVariantMap &) {
        if (!self)
            return;
        self->flushPendingSaves();
        // The folder being left ends with readable names, as if the
        // renaming had been done at the start.
        self->m_adoption->finishNow();
    }));
    m_observers.push_back(center.observe(Notifications::notesFolderChanged, [self](const QVariantMap &info) {
        if (self)
            self->handleNotesFolderChanged(info);
    }));
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                return;
            // The user may have brought the folder back meanwhile.
            m_saver->retryFailedSaves();
            requestReconcile();
        });
    }
    // Edits still waiting for their debounce are written before the
    // application quits (or kept in the recovery folder).
    if (auto *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, m_adoption, &ReadableNameAdoption::stop);
        connect(app, &QCoreApplication::aboutToQuit, m_saver, &NoteSaver::flushAtExit);
    }
    m_reconciler->startFolderWatcher();
}

void NotesManager::handleNotesFolderChanged(const QVariantMap &userInfo)
{
    QHash<QString, QString> renamed;
    const QVariant value = userInfo.value(Notifications::renamedKey);
    bool allText = true;
    auto take = [&](const QString &key, const QVariant &v) {
        if (v.metaType().id() != QMetaType::QString)
            allText = false;
        else
            renamed.insert(key, v.toString());
    };
    if (value.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            take(it.key(), it.value());
    } else if (value.metaType().id() == QMetaType::QVariantHash) {
        const QVariantHash map = value.toHash();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            take(it.key(), it.value());
    }
    if (!allText)
        renamed.clear();
    reloadAfterFolderChange(renamed);
}

// ---------------------------------------------------------------- loading

void NotesManager::loadInitialNotes()
{
    FolderScanner::Result scan = m_storage.scanNotes();
    // Temporary files of saves an earlier run cut short: among those the
    // scan's listing showed (they are no note files, so it read none), and
    // of index writes.
    m_storage.removeStaleSaveFiles(scan.ownHiddenNames);
    m_storage.removeStaleIndexFiles();
    m_notes = std::move(scan.notes);
    // The texts last read, each by its identifier (a later file with the same
    // identifier overwrites an earlier one).
    const QList<Note> &read = scan.records.notes();
    m_saver->reserve(read.size());
    for (const Note &note : read)
        m_saver->setLastKnownOnDisk(note.id, note.content);
    m_reconciler->takeRecords(std::move(scan.records));
    const std::optional<QList<QUuid>> order = savedOrderOf(std::exchange(scan.indexOrder, std::nullopt));
    if (m_notes.isEmpty()) {
        m_adoption->begin();
        createNote();
        return;
    }
    NoteOrder::apply(m_notes, order ? *order : m_storage.loadOrder());
    announceChange();
    writeIndex();
    m_adoption->begin();
    m_currentNote = m_notes.first();
    m_currentNote->content = m_currentNote->content.toString(); // the editor works on UTF-16
    m_openNoteIDs = {m_notes.first().id};
}

// ---------------------------------------------------------------- editing

void NotesManager::updateContent(const QString &text)
{
    if (!m_currentNote)
        return;
    Note note = *m_currentNote;
    note.content = text;
    note.modifiedAt = QDateTime::currentDateTime();
    m_currentNote = note;
    const int i = indexOf(note.id);
    if (i >= 0)
        m_notes[i] = note;
    m_saver->noteEdited(note.id);
    emit currentNoteChanged();
    if (i >= 0)
        announceChange(note.id);
}

void NotesManager::lendCurrentContent()
{
    if (!m_currentNote)
        return;
    m_lentID = m_currentNote->id;
    m_lentIndex = indexOf(m_currentNote->id);
    m_currentNote->content = NoteContent();
    if (m_lentIndex >= 0)
        m_notes[m_lentIndex].content = NoteContent();
}

void NotesManager::returnCurrentContent(const QString &text)
{
    const std::optional<QUuid> id = std::exchange(m_lentID, std::nullopt);
    if (!id)
        return;
    if (m_currentNote && m_currentNote->id == *id)
        m_currentNote->content = text;
    if (m_lentIndex >= 0 && m_lentIndex < m_notes.size() && m_notes.at(m_lentIndex).id == *id)
        m_notes[m_lentIndex].content = text;
}

void NotesManager::createNote()
{
    const QString folder = m_storage.notesDirectory();
    const QString name = ReadableNames::freeFileName(QStringLiteral("Untitled.md"), folder);
    const QDateTime now = QDateTime::currentDateTime();
    const Note note{QUuid::createUuid(), QString(), now, now, name};
    m_notes.insert(0, note);
    announceChange();
    QList<QUuid> open = m_openNoteIDs;
    open.append(note.id);
    setOpenNoteIDs(open);
    setCurrentNote(note);
    m_saver->save(note); // at once: this creates the empty file
    writeIndex();
}

void NotesManager::select(const Note &note)
{
    if (!m_openNoteIDs.contains(note.id)) {
        QList<QUuid> open = m_openNoteIDs;
        open.append(note.id);
        setOpenNoteIDs(open);
    }
    setCurrentNote(note);
}

void NotesManager::moveNote(const QUuid &id, const QUuid &before)
{
    if (id == before)
        return;
    const int from = indexOf(id);
    if (from < 0)
        return;
    const int target = indexOf(before);
    if (target < 0)
        return;
    const Note moved = m_notes.takeAt(from);
    m_notes.insert(from < target ? target - 1 : target, moved);
    announceChange();
    writeIndex(); // also when the order did not change
}

void NotesManager::moveNoteToEnd(const QUuid &id)
{
    const int from = indexOf(id);
    if (from < 0 || from == m_notes.size() - 1)
        return;
    m_notes.append(m_notes.takeAt(from));
    announceChange();
    writeIndex();
}

void NotesManager::trashNote(const Note &given)
{
    const Note note = given; // `given` may live in m_notes, which changes below
    const QString title = note.title();
    m_reconciler->touchedFile(note.filename);
    const FileStorageService::TrashOutcome outcome = m_storage.trash(note);
    switch (outcome.kind) {
    case FileStorageService::TrashOutcome::Kind::NoTrash: {
        AlertRequest confirm;
        confirm.style = AlertRequest::Style::Warning;
        confirm.message = QStringLiteral("Delete \u201C") + title + QStringLiteral("\u201D permanently?");
        confirm.informativeText = QStringLiteral("This folder has no Trash, so the note cannot be restored.");
        confirm.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
        confirm.destructiveButton = 0;
        if (alert(confirm) != 0)
            return;
        if (const std::optional<QString> error = m_storage.deletePermanently(note)) {
            AlertRequest failed;
            failed.style = AlertRequest::Style::Warning;
            failed.message = QStringLiteral("Could not delete \u201C") + title + QStringLiteral("\u201D");
            failed.informativeText = *error;
            alert(failed);
            return;
        }
        break;
    }
    case FileStorageService::TrashOutcome::Kind::Failed: {
        AlertRequest failed;
        failed.style = AlertRequest::Style::Warning;
        failed.message = QStringLiteral("Could not move \u201C") + title + QStringLiteral("\u201D to the Trash");
        failed.informativeText = outcome.error;
        alert(failed);
        return;
    }
    case FileStorageService::TrashOutcome::Kind::Trashed:
        break;
    }

    m_notes.removeIf([&](const Note &n) { return n.id == note.id; });
    announceChange();
    QList<QUuid> open = m_openNoteIDs;
    open.removeAll(note.id);
    setOpenNoteIDs(open);
    writeIndex();

    if (!m_currentNote || m_currentNote->id != note.id)
        return;
    const QList<Note> opened = openNotes();
    std::optional<Note> next;
    if (!opened.isEmpty())
        next = opened.first();
    else if (!m_notes.isEmpty())
        next = m_notes.first();
    setCurrentNote(next);
    if (!next) {
        createNote();
        return;
    }
    if (!m_openNoteIDs.contains(next->id)) {
        open = m_openNoteIDs;
        open.append(next->id);
        setOpenNoteIDs(open);
    }
}

// ---------------------------------------------------------------- folder changes

void NotesManager::flushPendingSaves()
{
    m_saver->flushPendingSaves();
}

NotesManager::QuitFlush NotesManager::flushBeforeQuit()
{
    return m_saver->flushBeforeQuit();
}

void NotesManager::flushAtExit()
{
    m_saver->flushAtExit();
}

void NotesManager::reconcileWithDisk()
{
    m_reconciler->reconcileWithDisk();
}

void NotesManager::requestReconcile()
{
    m_reconciler->requestReconcile();
}

void NotesManager::reloadAfterFolderChange(const QHash<QString, QString> &renamed)
{
    m_adoption->stop(); // finished before the folder changed; what is left is not this folder's
    if (!renamed.isEmpty()) {
        for (Note &note : m_notes) {
            const auto it = renamed.constFind(note.filename);
            if (it != renamed.cend())
                note.filename = it.value();
        }
    }
    writeIndex(); // pairs each identifier with its file's name in the new folder

    std::optional<QUuid> currentID;
    if (m_currentNote)
        currentID = m_currentNote->id;

    FolderScanner::Result scan = m_storage.scanNotes();
    m_storage.removeStaleSaveFiles(scan.ownHiddenNames);
    m_notes = std::move(scan.notes);
    m_reconciler->folderChanged(std::move(scan.records));
    const std::optional<QList<QUuid>> order = savedOrderOf(std::exchange(scan.indexOrder, std::nullopt));
    m_saver->forgetFiles();
    for (const Note &note : std::as_const(m_notes))
        if (!m_saver->lastKnownOnDisk().contains(note.id))
            m_saver->setLastKnownOnDisk(note.id, note.content);
    NoteOrder::apply(m_notes, order ? *order : m_storage.loadOrder());
    announceChange();
    writeIndex();

    if (!m_notes.isEmpty()) {
        int i = currentID ? indexOf(*currentID) : -1;
        const Note current = m_notes.at(i >= 0 ? i : 0);
        setCurrentNote(current);
        setOpenNoteIDs({current.id});
    } else {
        setOpenNoteIDs({});
        setCurrentNote(std::nullopt);
        createNote();
    }
    m_reconciler->startFolderWatcher();
}
