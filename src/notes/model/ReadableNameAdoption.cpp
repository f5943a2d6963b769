#include "notes/model/ReadableNameAdoption.h"

#include "notes/model/NoteList.h"
#include "notes/model/OwnFileChanges.h"
#include "notes/storage/FileStorageService.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "text/NoteText.h"

#include <QFile>
#include <QHash>
#include <QTimer>

#include <functional>

namespace {
// The renaming under way; two models never rename the same folder's files
// at the same time.
ReadableNameAdoption *running = nullptr;
} // namespace

// What the renaming has still to do. The notes are walked in the order they
// had when it began; each one is looked up in the list as it stands, so a
// note trashed meanwhile is skipped and one created meanwhile has its name.
struct ReadableNameAdoption::State {
    QList<QUuid> ids;
    qsizetype next = 0;
    // Where the folder tells letter case apart, whether a name is taken is
    // answered from one listing, kept up to date with every move, rather
    // than by asking the folder about each candidate. It is listed afresh
    // once the model changed files or merged the folder between two steps,
    // or a move did not go as planned (a move never replaces a file).
    std::optional<QSet<QByteArray>> entries;
    bool listable = true;
    quint64 epoch = 0;
};

ReadableNameAdoption::ReadableNameAdoption(NoteList &list, OwnFileChanges &changes, FileStorageService &storage,
                                           int renamesPerStep, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_changes(changes)
    , m_storage(storage)
    , m_renamesPerStep(std::max(1, renamesPerStep))
{
    m_stepTimer = new QTimer(this);
    m_stepTimer->setSingleShot(true);
    m_stepTimer->setInterval(0);
    connect(m_stepTimer, &QTimer::timeout, this, &ReadableNameAdoption::stepDue);
}

ReadableNameAdoption::~ReadableNameAdoption()
{
    stop();
}

void ReadableNameAdoption::begin()
{
    if (Settings::shared().boolean(SettingsKeys::didAdoptReadableNames, false) || running)
        return;
    const QList<Note> &notes = m_list.notes();
    if (notes.isEmpty()) {
        end(); // nothing to rename: the empty index is written at once
        return;
    }
    m_state = std::make_unique<State>();
    m_state->ids.reserve(notes.size());
    for (const Note &note : notes)
        m_state->ids.append(note.id);
    m_state->epoch = m_changes.count();
    running = this;
    emit runningChanged(true);
    // Once the event loop runs: the window paints its first frame with the
    // notes as read, and every step after it is short.
    m_stepTimer->start();
}

void ReadableNameAdoption::stepDue()
{
    if (!m_state)
        return;
    if (m_list.isBeingWalked() || m_pauses > 0) {
        // A pass or an alert is under way and holds positions or names of
        // the list: the next step waits until it is done.
        m_stepTimer->start(50);
        return;
    }
    const bool done = renameNextBatch();
    if (!m_state)
        return; // finished or stopped by someone reacting to the step
    if (done) {
        end();
        emit ended();
    } else {
        m_stepTimer->start(0);
    }
}

void ReadableNameAdoption::finishNow()
{
    if (!m_state)
        return;
    m_stepTimer->stop();
    while (m_state && !renameNextBatch()) {
    }
    if (m_state)
        end();
    emit ended();
}

void ReadableNameAdoption::stop()
{
    m_stepTimer->stop();
    const bool wasRunning = m_state != nullptr;
    m_state.reset();
    if (running == this)
        running = nullptr;
    if (wasRunning)
        emit runningChanged(false);
}

void ReadableNameAdoption::end()
{
    stop();
    if (m_storage.writeIndex(m_list.notes())) {
        Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, true);
        m_storage.removeLegacyOrderFile();
    }
}

bool ReadableNameAdoption::renameNextBatch()
{
    // The renames go in batches, each announced in the index before its
    // files move: the index names every note of the batch under its old and
    // its new name. A batch ends before a note whose name would depend on a
    // name the batch itself takes or frees (that note is then planned
    // against the folder as it stands after the batch, so every note gets
    // exactly the name it gets one at a time), when a rename does not go as
    // planned, and after at most m_renamesPerStep renames. A name the index
    // gives two notes would be ambiguous after a crash; within a batch no
    // name is both.
    State &a = *m_state;
    const QList<Note> &notes = m_list.notes();
    const qsizetype count = notes.size();
    const QString folder = m_storage.notesDirectory() + QLatin1Char('/');
    if (a.epoch != m_changes.count()) {
        a.entries.reset();
        a.listable = true;
    }
    if (a.listable && !a.entries) {
        // Listing a large folder takes a turn of its own.
        a.entries = m_storage.entryNamesIfExact();
        a.listable = a.entries.has_value();
        a.epoch = m_changes.count();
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
        position.insert(notes.at(k).id, k);

    struct Planned {
        qsizetype at;    // in a.ids
        qsizetype index; // in the model's list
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
        const Note &note = notes.at(found.value());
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
        a.epoch = m_changes.count();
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
            Note planned = notes.at(n);
            planned.filename = batch.at(found.value()).name;
            announced.append(planned);
        }
        announced.append(notes.at(n));
    }
    // It names notes twice, which no index written before does.
    m_storage.writeIndex(announced, true); // a failure is ignored, as the one-at-a-time writes were
    announced = {};

    bool renamedAny = false;
    std::optional<QUuid> renamedCurrent;
    const std::optional<Note> &current = m_list.currentNote();
    for (const Planned &planned : std::as_const(batch)) {
        const QString oldName = notes.at(planned.index).filename;
        // The planned name is free unless something else took it since;
        // then, and for a change of letter case only, the rename decides
        // afresh.
        std::optional<QString> name;
        const bool moved = NoteText::lowercased(planned.name) != NoteText::lowercased(oldName)
            && m_storage.moveFile(oldName, planned.name);
        if (moved)
            name = planned.name;
        else
            name = m_storage.renameToReadableName(notes.at(planned.index));
        if (name) {
            m_changes.touched(oldName);
            m_changes.touched(*name);
            m_list.setFilename(planned.index, *name);
            renamedAny = true;
            if (current && current->id == notes.at(planned.index).id)
                renamedCurrent = current->id;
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
            m_list.writeIndex();
            a.next = planned.at + 1;
            break;
        }
    }
    // The model's own moves keep the listing valid; anything else the
    // model does to the folder before the next step makes it list again.
    a.epoch = m_changes.count();
    const bool done = a.next >= a.ids.size();
    if (renamedCurrent) {
        const int i = m_list.indexOf(*renamedCurrent);
        if (i >= 0)
            m_list.followRename(*renamedCurrent, notes.at(i).filename);
    }
    // Last: whoever listens sees the step complete.
    if (renamedAny)
        m_list.announceChange();
    return done;
}
