#include "notes/model/NotesManager.h"

#include "notes/sync/FolderWatcher.h"
#include "notes/storage/NoteFileWriter.h"
#include "text/NoteText.h"
#include "notes/storage/RecoveryFolder.h"
#include "platform/Dialogs.h"
#include "platform/Logging.h"
#include "platform/Notifications.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <vector>
#include <dirent.h>
#include <sys/stat.h>

namespace {

QString joinPath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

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

// Whether the merge would change the text of note `note`, whose file gave
// `diskNote`.
bool textWouldChange(const Note &note, const Note &diskNote, const QHash<QUuid, NoteContent> &lastKnown)
{
    if (diskNote.content == note.content)
        return false;
    const auto known = lastKnown.constFind(note.id);
    return known == lastKnown.cend() || !NoteContent::identical(known.value(), diskNote.content);
}

// The description of a note file that could not be saved.
QString saveFailure(const QString &filename, const QString &folder, const QString &reason)
{
    return QStringLiteral("The file \u201C%1\u201D couldn\u2019t be saved in the folder \u201C%2\u201D. %3.")
        .arg(filename, QFileInfo(folder).fileName(), reason);
}

} // namespace

// Hands a worker's scan back to the model, unless the model is gone.
struct NotesManager::ScanChannel {
    std::mutex mutex;
    NotesManager *model = nullptr;
};

struct NotesManager::ScanOutcome {
    FolderScanner::Result scan;
    bool wouldChange = false;
    quint64 epoch = 0;
};

NotesManager::NotesManager(FileStorageService &storage, QObject *parent, int renamesPerAdoptionStep)
    : QObject(parent)
    , m_storage(storage)
    , m_scanChannel(std::make_shared<ScanChannel>())
    , m_renamesPerStep(std::max(1, renamesPerAdoptionStep))
{
    m_scanChannel->model = this;
    // Every wait is precise: a coarse timer may end up to 5% early. Each is
    // named, so that tests can wait until it is over.
    auto makeTimer = [this](int intervalMs, const char *name) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(intervalMs);
        return timer;
    };
    // The two debounced streams: each new identifier restarts the wait and
    // replaces the one waiting.
    m_saveTimer = makeTimer(saveDelayMs, "save");
    connect(m_saveTimer, &QTimer::timeout, this, &NotesManager::saveDebounceFired);
    // Steady typing never pauses for the save wait: the edits are written at
    // the latest this long after the first unsaved one.
    m_saveDeadlineTimer = makeTimer(saveLongestWaitMs, "saveLongestWait");
    connect(m_saveDeadlineTimer, &QTimer::timeout, this, [this] {
        m_saveTimer->stop();
        saveDebounceFired();
    });

    m_renameTimer = makeTimer(renameDelayMs, "rename");
    connect(m_renameTimer, &QTimer::timeout, this, &NotesManager::renameDebounceFired);

    m_reconcileTimer = makeTimer(reconcileDelayMs, "reconcile");
    connect(m_reconcileTimer, &QTimer::timeout, this, &NotesManager::requestReconcile);

    m_adoptionTimer = new QTimer(this);
    m_adoptionTimer->setSingleShot(true);
    m_adoptionTimer->setInterval(0);
    connect(m_adoptionTimer, &QTimer::timeout, this, &NotesManager::adoptionTimerFired);

    loadInitialNotes();
    startObserving();
}

NotesManager::~NotesManager()
{
    stopAdoption(); // the next start carries on with the renaming
    {
        // A scan still under way finds nobody to hand its result to.
        const std::lock_guard lock(m_scanChannel->mutex);
        m_scanChannel->model = nullptr;
    }
    // Nothing typed may be lost when the window's model goes away without
    // its host having flushed.
    flushAtExit();
    m_observers.clear();
    delete m_folderWatcher;
    m_folderWatcher = nullptr;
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

bool NotesManager::isWatchingFolder() const
{
    return m_folderWatcher && m_folderWatcher->isWatching();
}

void NotesManager::announceChange(std::optional<QUuid> changedInPlace)
{
    if (changedInPlace) {
        emit noteChanged(*changedInPlace);
        return;
    }
    emit notesChanged();
    if (!m_saveFailures.isEmpty()) {
        // A note that left the list is never saved again: its report goes.
        const qsizetype before = m_saveFailures.size();
        m_saveFailures.removeIf([this](const SaveFailure &f) { return indexOf(f.noteID) < 0; });
        if (m_saveFailures.size() != before)
            emit saveFailuresChanged();
    }
}

int NotesManager::indexOf(const QUuid &id) const
{
    for (int i = 0; i < m_notes.size(); ++i)
        if (m_notes.at(i).id == id)
            return i;
    return -1;
}

void NotesManager::setNotes(QList<Note> notes)
{
    m_notes = std::move(notes);
    announceChange();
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

void NotesManager::keepWrittenText(int i)
{
    const Note &note = m_notes.at(i);
    if (note.content.isUtf8() || (m_currentNote && m_currentNote->id == note.id))
        return;
    // A note outside the editor holds its text as written, in the compact
    // form that the model also remembers as the file's.
    const auto known = m_lastKnownOnDisk.constFind(note.id);
    if (known != m_lastKnownOnDisk.cend() && known->isUtf8() && NoteContent::identical(*known, note.content))
        m_notes[i].content = *known;
}

void NotesManager::setOpenNoteIDs(QList<QUuid> ids)
{
    if (ids == m_openNoteIDs)
        return;
    m_openNoteIDs = std::move(ids);
    emit openNoteIDsChanged();
}

void NotesManager::writeIndex()
{
    m_storage.writeIndex(m_notes); // a failure is ignored; the next change writes it again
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
        self->finishAdoptionNow();
    }));
    m_observers.push_back(center.observe(Notifications::notesFolderChanged, [self](const QVariantMap &info) {
        if (self)
            self->handleNotesFolderChanged(info);
    }));
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                requestReconcile();
        });
    }
    // Edits still waiting for their debounce are written before the
    // application quits (or kept in the recovery folder).
    if (auto *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &NotesManager::stopAdoption);
        connect(app, &QCoreApplication::aboutToQuit, this, &NotesManager::flushAtExit);
    }
    startFolderWatcher();
}

void NotesManager::startFolderWatcher()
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
    connect(watcher, &FolderWatcher::changed, this, &NotesManager::scheduleReconcile);
    m_folderWatcher = watcher;
}

void NotesManager::scheduleReconcile()
{
    m_reconcileTimer->start(); // restarts the 0.4 s wait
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
    m_records = std::move(scan.records);
    std::optional<QList<QUuid>> order = savedOrderOf(std::exchange(scan.indexOrder, std::nullopt));
    if (m_notes.isEmpty()) {
        beginAdoption();
        createNote();
        return;
    }
    applySavedOrder(std::move(order));
    // The texts last read, each by its identifier (a later file with the same
    // identifier overwrites an earlier one), in the order the files were
    // read: the order of the records' own list. Noted after the ordering,
    // in the room its work gave back.
    const QList<Note> &read = m_records.notes();
    m_lastKnownOnDisk.reserve(read.size());
    for (const Note &note : read)
        m_lastKnownOnDisk.insert(note.id, note.content);
    writeIndex();
    beginAdoption();
    m_currentNote = m_notes.first();
    m_currentNote->content = m_currentNote->content.toString(); // the editor works on UTF-16
    m_openNoteIDs = {m_notes.first().id};
}

// The renaming of the files to readable names, once per notes folder
// history: what it has still to do. The notes are walked in the order they
// had when it began; each one is looked up in the list as it stands, so a
// note trashed meanwhile is skipped and one created meanwhile has its name.
struct NotesManager::Adoption {
    QList<QUuid> ids;
    qsizetype next = 0;
    // Where the folder tells letter case apart, whether a name is taken is
    // answered from one listing (made when the first name is asked about),
    // kept up to date with every move, rather than by asking the folder about
    // each candidate. Once the model changed files or merged the folder
    // between two steps, it is listed afresh. Whatever happened otherwise is
    // caught by the move itself, which never replaces an existing file; the
    // folder is then listed afresh too.
    std::optional<QSet<QByteArray>> entries;
    bool listable = true;
    quint64 epoch = 0;
};

namespace {
// The model doing the renaming; two models never rename the same folder's
// files at the same time.
NotesManager *adoptingModel = nullptr;
} // namespace

void NotesManager::beginAdoption()
{
    if (Settings::shared().boolean(SettingsKeys::didAdoptReadableNames, false) || adoptingModel)
        return;
    if (m_notes.isEmpty()) {
        endAdoption(); // nothing to rename: the empty index is written at once
        return;
    }
    m_adoption = std::make_unique<Adoption>();
    m_adoption->ids.reserve(m_notes.size());
    for (const Note &note : std::as_const(m_notes))
        m_adoption->ids.append(note.id);
    m_adoption->epoch = m_epoch;
    adoptingModel = this;
    // Once the event loop runs: the window paints its first frame with the
    // notes as read, and every step after it is short.
    m_adoptionTimer->start();
}

void NotesManager::adoptionTimerFired()
{
    if (!m_adoption)
        return;
    if (m_reconciling || m_alertDepth > 0) {
        // A pass or an alert is under way and holds positions or names of
        // the list: the next step waits until it is done.
        m_adoptionTimer->start(50);
        return;
    }
    const bool done = adoptNextStep();
    if (!m_adoption)
        return; // finished or stopped by someone reacting to the step
    if (done) {
        endAdoption();
        reconcileIfAskedWhileAdopting();
    } else {
        m_adoptionTimer->start(0);
    }
}

void NotesManager::finishAdoptionNow()
{
    if (!m_adoption)
        return;
    m_adoptionTimer->stop();
    while (m_adoption && !adoptNextStep()) {
    }
    if (m_adoption)
        endAdoption();
    reconcileIfAskedWhileAdopting();
}

void NotesManager::stopAdoption()
{
    if (m_adoptionTimer)
        m_adoptionTimer->stop();
    m_adoption.reset();
    if (adoptingModel == this)
        adoptingModel = nullptr;
}

void NotesManager::reconcileIfAskedWhileAdopting()
{
    if (std::exchange(m_reconcileAfterAdoption, false))
        scheduleReconcile();
}

void NotesManager::endAdoption()
{
    stopAdoption();
    if (m_storage.writeIndex(m_notes)) {
        Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, true);
        m_storage.removeLegacyOrderFile();
    }
}

bool NotesManager::adoptNextStep()
{
    // The renames go in batches, each announced in the index before its
    // files move: the index names every note of the batch under its old and
    // its new name, so a start after a crash at any moment finds each file's
    // identifier under whichever name the file has. A batch ends before a
    // note whose name would depend on a name the batch itself takes or frees
    // (that note is then planned against the folder as it stands after the
    // batch, so every note gets exactly the name it gets one at a time), when
    // a rename does not go as planned, and after at most m_renamesPerStep
    // renames. A name the index gives two notes would be ambiguous after a
    // crash; within a batch no name is both.
    Adoption &a = *m_adoption;
    const qsizetype count = m_notes.size();
    const QString folder = m_storage.notesDirectory() + QLatin1Char('/');
    if (a.epoch != m_epoch) {
        a.entries.reset();
        a.listable = true;
    }
    if (a.listable && !a.entries) {
        // Listing a large folder takes a turn of its own.
        a.entries = m_storage.entryNamesIfExact();
        a.listable = a.entries.has_value();
        a.epoch = m_epoch;
        return false;
    }
    const std::function<bool(const QString &)> taken = [&](const QString &name) {
        if (!a.entries)
            return FileStorageService::entryExists(folder + name);
        return a.entries->contains(QFile::encodeName(name));
    };

    QHash<QUuid, qsizetype> position;
    position.reserve(count);
    for (qsizetype k = count - 1; k >= 0; --k) // backwards, so the first of equal identifiers wins
        position.insert(m_notes.at(k).id, k);

    struct Planned {
        qsizetype at; // in a.ids
        qsizetype index; // in m_notes
        QString name;
    };
    QList<Planned> batch;
    QSet<QString> reserved; // lower-cased: a case variant counts as the same name
    bool blocked = false;
    // Notes that keep their names cost little; a step looks at a few times
    // as many of them as it renames.
    const qsizetype mostSeen = 4 * qsizetype(m_renamesPerStep);
    qsizetype k = a.next;
    for (qsizetype seen = 0; k < a.ids.size() && batch.size() < m_renamesPerStep && seen < mostSeen; ++k, ++seen) {
        const auto found = position.constFind(a.ids.at(k));
        if (found == position.cend())
            continue; // gone since the renaming began
        const Note &note = m_notes.at(found.value());
        const std::optional<QString> name = m_storage.readableRenameTarget(
            note,
            [&](const QString &candidate) {
                if (reserved.contains(NoteText::lowercased(candidate)))
                    blocked = true;
            },
            taken);
        if (blocked)
            break;
        if (!name)
            continue;
        batch.append({k, found.value(), *name});
        reserved.insert(NoteText::lowercased(*name));
        reserved.insert(NoteText::lowercased(note.filename));
    }
    a.next = k;
    if (batch.isEmpty()) {
        a.epoch = m_epoch;
        return a.next >= a.ids.size();
    }

    QHash<qsizetype, qsizetype> plannedAt;
    plannedAt.reserve(batch.size());
    for (qsizetype b = 0; b < batch.size(); ++b)
        plannedAt.insert(batch.at(b).index, b);
    QList<Note> announced;
    announced.reserve(count + batch.size());
    for (qsizetype n = 0; n < count; ++n) {
        const auto found = plannedAt.constFind(n);
        if (found != plannedAt.cend()) {
            Note planned = m_notes.at(n);
            planned.filename = batch.at(found.value()).name;
            announced.append(planned);
        }
        announced.append(m_notes.at(n));
    }
    // It names notes twice, which no index written before does.
    m_storage.writeIndex(announced, true); // a failure is ignored, as the one-at-a-time writes were
    announced = {};

    bool renamedAny = false;
    bool renamedCurrent = false;
    for (const Planned &planned : std::as_const(batch)) {
        const QString oldName = m_notes.at(planned.index).filename;
        // The planned name is free unless something else took it since;
        // then, and for a change of letter case only, the rename decides
        // afresh.
        std::optional<QString> name;
        const bool moved = NoteText::lowercased(planned.name) != NoteText::lowercased(oldName)
            && m_storage.moveFile(oldName, planned.name);
        if (moved)
            name = planned.name;
        else
            name = m_storage.renameToReadableName(m_notes.at(planned.index));
        if (name) {
            touchedFile(oldName);
            touchedFile(*name);
            m_notes[planned.index].filename = *name;
            renamedAny = true;
            renamedCurrent = renamedCurrent || (m_currentNote && m_currentNote->id == m_notes.at(planned.index).id);
        }
        if (a.entries) {
            // The listing follows: the planned move changed exactly two
            // names; after anything else the two names are asked of the
            // folder, or, when the outcome was not the planned one, the
            // whole folder is listed again.
            if (moved) {
                a.entries->remove(QFile::encodeName(oldName));
                a.entries->insert(QFile::encodeName(planned.name));
            } else if (name == planned.name) {
                for (const QString &changed : {oldName, planned.name}) {
                    if (FileStorageService::entryExists(folder + changed))
                        a.entries->insert(QFile::encodeName(changed));
                    else
                        a.entries->remove(QFile::encodeName(changed));
                }
            } else {
                a.entries.reset();
            }
        }
        if (name != planned.name) {
            // Not as planned (the move failed, or the folder changed
            // meanwhile): the index is brought up to date at once and the
            // notes after this one are planned afresh.
            writeIndex();
            a.next = planned.at + 1;
            break;
        }
    }
    // The model's own moves keep the listing valid; anything else the
    // model does to the folder before the next step makes it list again.
    a.epoch = m_epoch;
    const bool done = a.next >= a.ids.size();
    if (renamedCurrent) {
        const int i = indexOf(m_currentNote->id);
        if (i >= 0) {
            Note current = *m_currentNote;
            current.filename = m_notes.at(i).filename;
            setCurrentNote(current);
        }
    }
    // Last: whoever listens sees the step complete.
    if (renamedAny)
        announceChange();
    return done;
}

int NotesManager::alert(const AlertRequest &request)
{
    ++m_alertDepth;
    const auto done = qScopeGuard([this] { --m_alertDepth; });
    return Dialogs::current().alert(request);
}

std::optional<QList<QUuid>> NotesManager::savedOrderOf(std::optional<QList<QUuid>> indexOrder)
{
    if (!indexOrder || indexOrder->isEmpty())
        return std::nullopt;
    return indexOrder;
}

void NotesManager::applySavedOrder(std::optional<QList<QUuid>> savedOrder)
{
    const QList<QUuid> order = savedOrder ? std::move(*savedOrder) : m_storage.loadOrder();
    // The list is shared with the scan's records, which keep the listing's
    // order, so it is copied; the copy is made before the work that orders
    // it, so that the room this work takes is free again after it, rather
    // than left in gaps below the copy.
    m_notes.detach();
    const qsizetype count = m_notes.size();
    QHash<QUuid, qsizetype> firstIndex;
    firstIndex.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        if (!firstIndex.contains(m_notes.at(i).id))
            firstIndex.insert(m_notes.at(i).id, i);

    // The new order is worked out on positions first; the list is then
    // permuted in place.
    std::vector<char> taken(size_t(count), 0); // by the position of the first note with an identifier
    std::vector<qsizetype> placed;
    for (const QUuid &id : order) {
        const auto it = firstIndex.constFind(id);
        if (it == firstIndex.cend() || taken[size_t(it.value())])
            continue;
        taken[size_t(it.value())] = 1;
        placed.push_back(it.value());
    }
    std::vector<qsizetype> remaining;
    remaining.reserve(size_t(count) - placed.size());
    for (qsizetype i = 0; i < count; ++i)
        if (!taken[size_t(firstIndex.value(m_notes.at(i).id))])
            remaining.push_back(i);
    std::stable_sort(remaining.begin(), remaining.end(), [this](qsizetype a, qsizetype b) {
        return m_notes.at(a).modifiedAt > m_notes.at(b).modifiedAt;
    });
    firstIndex = {};

    // Position k of the new list takes the note now at source[k]. The notes
    // left out (a repeated identifier whose first note was placed) go to the
    // end and are cut off. The list is permuted in place, cycle by cycle.
    std::vector<qsizetype> source;
    source.reserve(size_t(count));
    source.insert(source.end(), remaining.begin(), remaining.end());
    source.insert(source.end(), placed.begin(), placed.end());
    const qsizetype kept = qsizetype(source.size());
    remaining = {};
    placed = {};
    std::vector<char> isSource(size_t(count), 0);
    for (const qsizetype i : source)
        isSource[size_t(i)] = 1;
    for (qsizetype i = 0; i < count; ++i)
        if (!isSource[size_t(i)])
            source.push_back(i);
    std::vector<char> done(size_t(count), 0);
    for (qsizetype start = 0; start < count; ++start) {
        if (done[size_t(start)] || source[size_t(start)] == start) {
            done[size_t(start)] = 1;
            continue;
        }
        Note held = std::move(m_notes[start]);
        qsizetype at = start;
        while (source[size_t(at)] != start) {
            m_notes[at] = std::move(m_notes[source[size_t(at)]]);
            done[size_t(at)] = 1;
            at = source[size_t(at)];
        }
        m_notes[at] = std::move(held);
        done[size_t(at)] = 1;
    }
    m_notes.resize(kept);
    announceChange();
}

// ---------------------------------------------------------------- saving

void NotesManager::saveDebounceFired()
{
    if (!m_pendingSaveID)
        return;
    if (m_reconciling) {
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
        const int i = indexOf(id);
        if (i < 0)
            continue; // not in the list: nothing is written, it stays dirty
        // A note whose write failed stays dirty: the next save or flush tries
        // again, and no pass drops it while it has no file.
        if (save(m_notes.at(i))) {
            m_dirtyIDs.remove(id);
            keepWrittenText(i);
        }
    }
}

bool NotesManager::save(const Note &given)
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
        const QString path = joinPath(folder, note.filename);
        std::function<bool(const QByteArray &)> expected;
        const auto known = m_lastKnownOnDisk.constFind(note.id);
        if (known != m_lastKnownOnDisk.cend()) {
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
        touchedFile(note.filename);
        const QByteArray bytes = note.fileBytes();
        const NoteFileWriter::Outcome outcome = NoteFileWriter::write(path, bytes, expected);

        switch (outcome.kind) {
        case NoteFileWriter::Outcome::Kind::Written:
            clearSaveFailure(note.id);
            // What the file now holds, in the compact form: the text's bytes
            // (shared with the note when it holds them already).
            m_lastKnownOnDisk.insert(note.id, note.content.isUtf8() ? note.content
                                                                    : NoteContent::fromValidUtf8(note.byteOrderMark ? bytes.sliced(3) : bytes));
            return true;

        case NoteFileWriter::Outcome::Kind::Failed:
            reportSaveFailure(note, saveFailure(note.filename, folder, outcome.error));
            return false;

        case NoteFileWriter::Outcome::Kind::Clash:
            if (!expected) {
                // The model never saw a file under this name (a new note or a
                // conflict copy whose name was taken meanwhile): the note moves
                // to the next free name, and the stranger's file stays.
                note.filename = FileStorageService::freeFileName(note.filename, folder);
                const int i = indexOf(note.id);
                if (i >= 0) {
                    m_notes[i].filename = note.filename;
                    announceChange();
                    writeIndex();
                }
                if (m_currentNote && m_currentNote->id == note.id) {
                    Note current = *m_currentNote;
                    current.filename = note.filename;
                    setCurrentNote(current);
                }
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

void NotesManager::reportSaveFailure(const Note &note, const QString &error)
{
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

void NotesManager::clearSaveFailure(const QUuid &id)
{
    if (m_saveFailures.removeIf([&id](const SaveFailure &f) { return f.noteID == id; }) > 0)
        emit saveFailuresChanged();
}

// ---------------------------------------------------------------- renaming

void NotesManager::renameDebounceFired()
{
    if (!m_pendingRenameID)
        return;
    const QUuid id = *m_pendingRenameID;
    m_pendingRenameID.reset();
    renameIfNeeded(id);
}

void NotesManager::renameIfNeeded(const QUuid &id)
{
    const int i = indexOf(id);
    if (i < 0)
        return;
    const QString oldName = m_notes.at(i).filename;
    const std::optional<QString> name = m_storage.renameToReadableName(m_notes.at(i));
    if (!name)
        return;
    touchedFile(oldName);
    touchedFile(*name);
    m_notes[i].filename = *name;
    announceChange(id);
    if (m_currentNote && m_currentNote->id == id) {
        Note current = *m_currentNote;
        current.filename = *name;
        setCurrentNote(current);
    }
    writeIndex();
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
    m_dirtyIDs.insert(note.id);
    m_pendingSaveID = note.id;
    m_saveTimer->start();
    if (!m_saveDeadlineTimer->isActive())
        m_saveDeadlineTimer->start();
    m_pendingRenameID = note.id;
    m_renameTimer->start();
    emit currentNoteChanged();
    if (i >= 0)
        announceChange(note.id);
}

void NotesManager::createNote()
{
    const QString folder = m_storage.notesDirectory();
    const QString name = FileStorageService::freeFileName(QStringLiteral("Untitled.md"), folder);
    const QDateTime now = QDateTime::currentDateTime();
    const Note note{QUuid::createUuid(), QString(), now, now, name};
    m_notes.insert(0, note);
    announceChange();
    QList<QUuid> open = m_openNoteIDs;
    open.append(note.id);
    setOpenNoteIDs(open);
    setCurrentNote(note);
    save(note); // at once: this creates the empty file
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
    touchedFile(note.filename);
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
    const QList<QUuid> ids = m_dirtyIDs.values();
    for (const QUuid &id : ids) {
        if (!m_dirtyIDs.contains(id))
            continue;
        const int i = indexOf(id);
        // Notes no longer listed have nothing to write; a failed write keeps
        // its note dirty for the next try.
        if (i < 0) {
            m_dirtyIDs.remove(id);
        } else if (save(m_notes.at(i))) {
            m_dirtyIDs.remove(id);
            keepWrittenText(i);
        }
    }
}

NotesManager::QuitFlush NotesManager::flushBeforeQuit()
{
    flushPendingSaves();
    QuitFlush result;
    for (const Note &note : std::as_const(m_notes)) {
        if (!m_dirtyIDs.contains(note.id))
            continue;
        const auto kept = m_keptCopies.constFind(note.id);
        // A text that only the log holds is tried again.
        if (kept != m_keptCopies.cend() && !kept->path.isEmpty()
            && NoteContent::identical(kept->content, note.content)) {
            result.kept.append({note.title(), kept->path, false});
            continue;
        }
        const RecoveryFolder::Outcome outcome = RecoveryFolder::write(note.filename, note.fileBytes());
        if (outcome.written()) {
            m_keptCopies.insert(note.id, {note.content, outcome.path});
            result.kept.append({note.title(), outcome.path, true});
            qCWarning(lcNotes).noquote() << "Could not save" << note.filename << "in the notes folder; its text is in"
                                         << outcome.path;
        } else {
            result.lost.append(note);
            result.error = outcome.error;
            qCCritical(lcNotes).noquote() << "Could not save" << note.filename
                                          << "in the notes folder nor keep a copy in" << RecoveryFolder::path()
                                          << "-" << outcome.error;
        }
    }
    return result;
}

void NotesManager::flushAtExit()
{
    flushPendingSaves();
    for (const Note &note : std::as_const(m_notes)) {
        if (!m_dirtyIDs.contains(note.id))
            continue;
        const auto kept = m_keptCopies.constFind(note.id);
        if (kept != m_keptCopies.cend() && NoteContent::identical(kept->content, note.content))
            continue;
        m_keptCopies.insert(note.id, {note.content, m_fallback.keep(note.filename, note.fileBytes())});
    }
}

void NotesManager::reloadAfterFolderChange(const QHash<QString, QString> &renamed)
{
    stopAdoption(); // finished before the folder changed; what is left is not this folder's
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
    ++m_epoch;
    m_notes = std::move(scan.notes);
    m_records = std::move(scan.records);
    std::optional<QList<QUuid>> order = savedOrderOf(std::exchange(scan.indexOrder, std::nullopt));
    m_untrusted.clear();
    m_lastKnownOnDisk.clear();
    for (const Note &note : std::as_const(m_notes))
        if (!m_lastKnownOnDisk.contains(note.id))
            m_lastKnownOnDisk.insert(note.id, note.content);
    applySavedOrder(std::move(order));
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
    startFolderWatcher();
}

bool NotesManager::folderCanBeListed() const
{
    const QByteArray path = QFile::encodeName(m_storage.notesDirectory());
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

void NotesManager::touchedFile(const QString &filename)
{
    ++m_epoch;
    if (!filename.isEmpty())
        m_untrusted.insert(QFile::encodeName(filename));
}

void NotesManager::reconcileWithDisk()
{
    if (!m_storage.folderState().isOk())
        return;
    if (m_reconciling) {
        // Asked again from inside a pass (an event loop run from inside
        // it): the running pass walks the list by position, so the new one
        // waits until it is done.
        scheduleReconcile();
        return;
    }
    applyScan(m_storage.scanNotes(m_records, m_untrusted), std::nullopt);
}

void NotesManager::requestReconcile()
{
    if (!m_storage.folderState().isOk())
        return;
    if (m_adoption) {
        // Every step of the renaming would make the scan out of date; the
        // pass runs once the renaming is done or stopped.
        m_reconcileAfterAdoption = true;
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
    const QList<Note> notes = m_notes;
    const QSet<QUuid> dirty = m_dirtyIDs;
    const QHash<QUuid, NoteContent> lastKnown = m_lastKnownOnDisk;
    const quint64 epoch = m_epoch;
    const std::shared_ptr<ScanChannel> channel = m_scanChannel;
    QThreadPool::globalInstance()->start([=] {
        auto outcome = std::make_shared<ScanOutcome>();
        outcome->scan = FolderScanner::scan(folder, indexPath, records, untrusted, trustMargin);
        outcome->wouldChange =
            outcome->scan.listed
            && mergeWouldChange(notes, dirty, lastKnown, outcome->scan.notes, FolderCase::of(folder));
        outcome->epoch = epoch;
        const std::lock_guard lock(channel->mutex);
        if (NotesManager *model = channel->model) {
            QMetaObject::invokeMethod(
                model, [model, outcome] { model->scanFinished(outcome); }, Qt::QueuedConnection);
        }
    });
}

void NotesManager::scanFinished(const std::shared_ptr<ScanOutcome> &outcome)
{
    m_scanRunning = false;
    if (m_reconciling) {
        // In through an event loop run from inside a merge: that merge
        // walks the list by position, so the pass comes due once more (and
        // runs when the merge is done) rather than now.
        scheduleReconcile();
        return;
    }
    if (outcome->epoch != m_epoch) {
        // The model changed files of the folder (or merged) since the scan
        // began, so what the scan read may be older than the model's own
        // writes: scan again rather than merge old contents.
        requestReconcile();
        return;
    }
    if (m_storage.folderState().isOk())
        applyScan(std::move(outcome->scan), outcome->wouldChange);
    if (m_scanAgain)
        requestReconcile();
}

bool NotesManager::mergeWouldChange(const QList<Note> &notes, const QSet<QUuid> &dirty,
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

void NotesManager::applyScan(FolderScanner::Result scan, std::optional<bool> wouldChange)
{
    m_reconciling = true;
    const auto done = qScopeGuard([this] { m_reconciling = false; });
    // A folder that is gone, moved, unmounted or unreadable lists as empty;
    // taking that at face value would drop every clean note. Such a pass
    // changes nothing.
    if (!scan.listed || !folderCanBeListed())
        return;
    for (const QString &path : std::as_const(scan.placeholders))
        m_storage.downloadPlaceholder(path);
    const QList<Note> &disk = scan.notes;
    if (m_storage.notesFolderMovedAway()) {
        // The path now leads to another file system: the drive was unmounted
        // and its mount point is showing, or the drive came back. Only a
        // folder that holds notes is taken as the drive being back.
        if (disk.isEmpty())
            return;
        startFolderWatcher();
    } else if (!isWatchingFolder()) {
        startFolderWatcher(); // the folder is back after it went away
    }
    // What the scan saw is what the next one compares with; files written
    // by the merge below are marked again as they are written.
    m_records = std::move(scan.records);
    m_untrusted.clear();
    if (!wouldChange)
        wouldChange = mergeWouldChange(m_notes, m_dirtyIDs, m_lastKnownOnDisk, disk, m_storage.folderCase());
    if (!*wouldChange)
        return; // nothing differs: nothing is written, the selection stays
    ++m_epoch;
    mergeDisk(disk);
}

void NotesManager::mergeDisk(const QList<Note> &disk)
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
    keys.reserve(m_notes.size());
    {
        QList<Note> kept;
        kept.reserve(m_notes.size());
        for (const Note &note : std::as_const(m_notes)) {
            QString key = names.key(note.filename);
            if (byName.contains(key) || m_dirtyIDs.contains(note.id)) {
                kept.append(note);
                keys.append(std::move(key));
            }
        }
        if (kept.size() != m_notes.size()) {
            changed = true;
            m_notes = std::move(kept);
        }
    }

    for (qsizetype i = m_notes.size() - 1; i >= 0; --i) {
        const QString &key = keys.at(i);
        const auto found = byName.constFind(key);
        if (found == byName.cend())
            continue;
        const Note &diskNote = disk.at(found.value());
        if (m_notes.at(i).filename != diskNote.filename) {
            // Another program changed only the letter case of the name on a
            // folder that ignores case: the note follows the file, so its
            // name shows what the folder shows.
            m_notes[i].filename = diskNote.filename;
            changed = true;
        }
        const Note note = m_notes.at(i);
        if (diskNote.content == note.content)
            continue;
        const auto known = m_lastKnownOnDisk.constFind(note.id);
        if (known != m_lastKnownOnDisk.cend() && NoteContent::identical(known.value(), diskNote.content))
            continue; // the file holds what the model last saw; the newer text waits for its save
        if (!m_dirtyIDs.contains(note.id)) {
            m_lastKnownOnDisk.insert(note.id, diskNote.content);
            m_notes[i].content = diskNote.content;
            m_notes[i].byteOrderMark = diskNote.byteOrderMark;
            m_notes[i].modifiedAt = diskNote.modifiedAt;
        } else {
            keepAsConflictCopy(note.id, diskNote);
            // the copy now stands at i, the note at i + 1; keys below i are done
        }
        changed = true;
    }
    // Conflict copies written by this pass count as listed too.
    QSet<QString> listed;
    for (const Note &note : std::as_const(m_notes))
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
        m_lastKnownOnDisk.insert(note.id, note.content);
    m_notes = added + m_notes;
    announceChange();
    writeIndex();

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

// ---------------------------------------------------------------- conflict copies

void NotesManager::keepAsConflictCopy(QUuid id, const std::optional<Note> &diskNote)
{
    const int i = indexOf(id);
    if (i < 0)
        return;
    const Note copy = makeConflictCopy(m_notes.at(i));

    // The model's state is settled before anything is written: whoever
    // hears of the write (a failure is reported) sees a whole model.
    if (diskNote) {
        m_lastKnownOnDisk.insert(id, diskNote->content);
        m_notes[i].content = diskNote->content;
        m_notes[i].byteOrderMark = diskNote->byteOrderMark;
        m_notes[i].modifiedAt = diskNote->modifiedAt;
    }
    m_dirtyIDs.remove(id);
    // The model's text lives on in the copy, directly above the note. The
    // copy counts as dirty until its file is written, so that no pass drops
    // it for want of a file and the next save or flush writes it.
    m_notes.insert(i, copy);
    m_dirtyIDs.insert(copy.id);
    announceChange();
    writeIndex();
    if (m_currentNote && m_currentNote->id == id) {
        const QScopedValueRollback tookOutsideText(m_tookOutsideText, diskNote.has_value());
        setCurrentNote(m_notes.at(i + 1));
    }

    if (save(copy))
        m_dirtyIDs.remove(copy.id);
}

Note NotesManager::makeConflictCopy(const Note &note)
{
    QString base = note.filename;
    const QString extension = FileStorageService::pathExtension(base);
    if (!extension.isEmpty())
        base.chop(extension.size() + 1);
    // The base gives way when the name would be too long; the date stays.
    const QDateTime now = m_conflictClock();
    const QString dated = QStringLiteral(" (conflict ") + now.date().toString(Qt::ISODate) + QLatin1Char(')');
    const QString folder = m_storage.notesDirectory();
    const QString name = FileStorageService::freeFileName(base, dated, QStringLiteral(".md"), [&](const QString &candidate) {
        return FileStorageService::entryExists(joinPath(folder, candidate));
    });
    return Note{QUuid::createUuid(), note.content, now, now, name};
}
