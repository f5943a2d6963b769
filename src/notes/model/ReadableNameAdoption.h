#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>

class FileStorageService;
class NotesManager;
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
// Owned by the model; works on the model's list. Main thread only.
class ReadableNameAdoption : public QObject
{
    Q_OBJECT
public:
    ReadableNameAdoption(NotesManager &model, FileStorageService &storage, int renamesPerStep);
    ~ReadableNameAdoption() override;

    // Starts when the renaming is due and no other model is doing it.
    void begin();
    bool isRunning() const { return m_state != nullptr; }
    // The remaining renames at once (the folder is about to change).
    void finishNow();
    // Stops without finishing: the next start carries on.
    void stop();

private:
    struct State;
    void stepDue();
    // One crash-safe batch of renames; true when every note has been seen.
    bool renameNextBatch();
    // The final index write; only when it succeeds the renaming counts as done.
    void end();

    NotesManager &m_model;
    FileStorageService &m_storage;
    const int m_renamesPerStep;
    std::unique_ptr<State> m_state;
    QTimer *m_stepTimer = nullptr;
};
