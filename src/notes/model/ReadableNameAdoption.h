#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>

class FileStorageService;
class NoteList;
class OwnFileChanges;
class QTimer;

// The one-time renaming of a notes folder's files to readable names (the
// title of each note), once per notes folder history.
//
// It runs in short steps once the event loop runs, so the window shows its
// notes at once; each step renames at most `renamesPerStep` files. Every
// step first writes the index with each note of the step under its old and
// its new name, so a start after a crash at any moment finds every file's
// identifier, and the next start carries on. It is done when the final
// index write succeeds ("didAdoptReadableNames"). One model of the process
// renames at a time.
//
// Owned by the model; works on the model's list and records its moves in
// the model's own file changes. Main thread only.
class ReadableNameAdoption : public QObject
{
    Q_OBJECT
public:
    ReadableNameAdoption(NoteList &list, OwnFileChanges &changes, FileStorageService &storage, int renamesPerStep,
                         QObject *parent);
    ~ReadableNameAdoption() override;

    // Starts when the renaming is due and no other model is doing it.
    void begin();
    bool isRunning() const { return m_state != nullptr; }
    // The remaining renames at once (the folder is about to change).
    void finishNow();
    // Stops without finishing: the next start carries on.
    void stop();
    // While an alert about a note is open, its file keeps its name: the
    // steps wait. Pauses nest.
    void pause() { ++m_pauses; }
    void resume() { --m_pauses; }

signals:
    // The renaming started or stopped (finished, or stopped for now).
    void runningChanged(bool running);
    // The renaming is done (the final index write was tried).
    void ended();

private:
    struct State;
    void stepDue();
    // One crash-safe batch of renames; true when every note has been seen.
    bool renameNextBatch();
    // The final index write; only when it succeeds the renaming counts as done.
    void end();

    NoteList &m_list;
    OwnFileChanges &m_changes;
    FileStorageService &m_storage;
    const int m_renamesPerStep;
    int m_pauses = 0;
    std::unique_ptr<State> m_state;
    QTimer *m_stepTimer = nullptr;
};
