#include "notes/model/NotesManager.h"

#include "notes/model/FolderReconciler.h"
#include "notes/model/NoteOrder.h"
#include "notes/model/NoteSaver.h"
#include "notes/model/ReadableNameAdoption.h"
#include "notes/storage/ReadableNames.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QGuiApplication>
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
    , m_list(new NoteList(storage, this))
{
    // The list's announcements are the model's, told before anything the
    // parts do in answer.
    connect(m_list, &NoteList::notesChanged, this, &NotesManager::notesChanged);
    connect(m_list, &NoteList::noteChanged, this, &NotesManager::noteChanged);
    connect(m_list, &NoteList::currentNoteChanged, this, &NotesManager::currentNoteChanged);
    connect(m_list, &NoteList::openNoteIDsChanged, this, &NotesManager::openNoteIDsChanged);

    m_saver = new NoteSaver(*m_list, m_ownChanges, storage, this, saveRetry);
    m_reconciler = new FolderReconciler(*m_list, *m_saver, m_ownChanges, storage, this);
    m_adoption = new ReadableNameAdoption(*m_list, m_ownChanges, storage, renamesPerAdoptionStep, this);
    connect(m_saver, &NoteSaver::saveFailuresChanged, this, &NotesManager::saveFailuresChanged);
    // A folder that comes back (moved back, made writable again) gets the
    // writes that failed while it was away.
    connect(m_reconciler, &FolderReconciler::folderEvent, m_saver, &NoteSaver::folderChanged);
    // A pass that leaves no note gives the window a new one.
    connect(m_reconciler, &FolderReconciler::listEmptied, this, &NotesManager::createNote);
    // Passes wait while the files are being renamed.
    connect(m_adoption, &ReadableNameAdoption::runningChanged, m_reconciler, &FolderReconciler::setRenaming);
    connect(m_adoption, &ReadableNameAdoption::ended, m_reconciler, &FolderReconciler::renamingEnded);

    loadInitialNotes();
    startObserving();
}

NotesManager::~NotesManager()
{
    m_adoption->stop(); // the next start carries on with the renaming
    // Nothing typed may be lost when the window's model goes away without
    // its host having flushed.
    m_saver->flushAtExit();
}

// ---------------------------------------------------------------- accessors

QList<Note> NotesManager::openNotes() const
{
    return m_list->openNotes();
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

int NotesManager::alert(const AlertRequest &request)
{
    m_adoption->pause();
    const auto done = qScopeGuard([this] { m_adoption->resume(); });
    return Dialogs::current().alert(request);
}

// ---------------------------------------------------------------- observing

void NotesManager::startObserving()
{
    // A change of notes folder: the edits go to the old folder first, and
    // the folder being left ends with readable names, as if the renaming
    // had been done at the start; then the list comes from the new folder.
    connect(&m_storage, &FileStorageService::willChangeNotesFolder, this, &NotesManager::prepareForFolderChange);
    connect(&m_storage, &FileStorageService::notesFolderChanged, this, &NotesManager::reloadAfterFolderChange);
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

void NotesManager::prepareForFolderChange()
{
    flushPendingSaves();
    m_adoption->finishNow();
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
    QList<Note> notes = std::move(scan.notes);
    // The texts last read, each by its identifier (a later file with the same
    // identifier overwrites an earlier one).
    const QList<Note> &read = scan.records.notes();
    m_saver->reserve(read.size());
    for (const Note &note : read)
        m_saver->setLastKnownOnDisk(note.id, note.content);
    m_reconciler->takeRecords(std::move(scan.records));
    const std::optional<QList<QUuid>> order = savedOrderOf(std::exchange(scan.indexOrder, std::nullopt));
    if (notes.isEmpty()) {
        m_adoption->begin();
        createNote();
        return;
    }
    NoteOrder::apply(notes, order ? *order : m_storage.loadOrder());
    m_list->setNotes(std::move(notes));
    m_list->announceChange();
    m_list->writeIndex();
    m_adoption->begin();
    m_list->setCurrentNote(m_list->notes().first());
    m_list->setOpenNoteIDs({m_list->notes().first().id});
}

// ---------------------------------------------------------------- editing

void NotesManager::updateContent(const QString &text)
{
    if (!m_list->currentNote())
        return;
    const QUuid id = m_list->currentNote()->id;
    const int i = m_list->setCurrentText(text, QDateTime::currentDateTime());
    m_saver->noteEdited(id);
    m_list->announceCurrentNote();
    if (i >= 0)
        m_list->announceChange(id);
}

void NotesManager::lendCurrentContent()
{
    m_list->lendCurrentContent();
}

void NotesManager::returnCurrentContent(const QString &text)
{
    m_list->returnCurrentContent(text);
}

void NotesManager::createNote()
{
    const QString folder = m_storage.notesDirectory();
    const QString name = ReadableNames::freeFileName(QStringLiteral("Untitled.md"), folder);
    const QDateTime now = QDateTime::currentDateTime();
    const Note note{QUuid::createUuid(), QString(), now, now, name};
    m_list->insert(0, note);
    m_list->announceChange();
    m_list->addOpened(note.id);
    m_list->setCurrentNote(note);
    m_saver->save(note); // at once: this creates the empty file
    m_list->writeIndex();
}

void NotesManager::select(const Note &note)
{
    m_list->addOpened(note.id);
    m_list->setCurrentNote(note);
}

void NotesManager::moveNote(const QUuid &id, const QUuid &before)
{
    if (id == before)
        return;
    const int from = m_list->indexOf(id);
    if (from < 0)
        return;
    const int target = m_list->indexOf(before);
    if (target < 0)
        return;
    m_list->move(from, from < target ? target - 1 : target);
    m_list->announceChange();
    m_list->writeIndex(); // also when the order did not change
}

void NotesManager::moveNoteToEnd(const QUuid &id)
{
    const int from = m_list->indexOf(id);
    if (from < 0 || from == m_list->size() - 1)
        return;
    m_list->move(from, m_list->size() - 1);
    m_list->announceChange();
    m_list->writeIndex();
}

void NotesManager::trashNote(const Note &given)
{
    const Note note = given; // `given` may live in the list, which changes below
    const QString title = note.title();
    m_ownChanges.touched(note.filename);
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

    m_list->remove(note.id);
    m_list->announceChange();
    QList<QUuid> open = m_list->openNoteIDs();
    open.removeAll(note.id);
    m_list->setOpenNoteIDs(open);
    m_list->writeIndex();

    const std::optional<Note> &current = m_list->currentNote();
    if (!current || current->id != note.id)
        return;
    const QList<Note> opened = m_list->openNotes();
    std::optional<Note> next;
    if (!opened.isEmpty())
        next = opened.first();
    else if (!m_list->isEmpty())
        next = m_list->notes().first();
    m_list->setCurrentNote(next);
    if (!next) {
        createNote();
        return;
    }
    m_list->addOpened(next->id);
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
        for (qsizetype i = 0; i < m_list->size(); ++i) {
            const auto it = renamed.constFind(m_list->at(i).filename);
            if (it != renamed.cend())
                m_list->setFilename(i, it.value());
        }
    }
    m_list->writeIndex(); // pairs each identifier with its file's name in the new folder

    std::optional<QUuid> currentID;
    if (m_list->currentNote())
        currentID = m_list->currentNote()->id;

    FolderScanner::Result scan = m_storage.scanNotes();
    m_storage.removeStaleSaveFiles(scan.ownHiddenNames);
    QList<Note> notes = std::move(scan.notes);
    m_reconciler->folderChanged(std::move(scan.records));
    const std::optional<QList<QUuid>> order = savedOrderOf(std::exchange(scan.indexOrder, std::nullopt));
    m_saver->forgetFiles();
    for (const Note &note : std::as_const(notes))
        if (!m_saver->lastKnownOnDisk().contains(note.id))
            m_saver->setLastKnownOnDisk(note.id, note.content);
    NoteOrder::apply(notes, order ? *order : m_storage.loadOrder());
    m_list->setNotes(std::move(notes));
    m_list->announceChange();
    m_list->writeIndex();

    if (!m_list->isEmpty()) {
        int i = currentID ? m_list->indexOf(*currentID) : -1;
        const Note current = m_list->at(i >= 0 ? i : 0);
        m_list->setCurrentNote(current);
        m_list->setOpenNoteIDs({current.id});
    } else {
        m_list->setOpenNoteIDs({});
        m_list->setCurrentNote(std::nullopt);
        createNote();
    }
    m_reconciler->startFolderWatcher();
}
