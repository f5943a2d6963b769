/*
 * Each of alert, openPanel and savePanel first appends a Shown entry to shown, then takes the next
 * answer from its own queue, so answers must be queued in the order dialogs of that kind appear.
 * When a queue is empty the call cancels, returning -1 or no value, and counts as unanswered.
 */
#include "support/ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs()
{
    Dialogs::setCurrent(this);
}

ScriptedDialogs::~ScriptedDialogs() = default; // ~Dialogs uninstalls

void ScriptedDialogs::answerAlert(int button) { m_alertAnswers.enqueue(button); }
void ScriptedDialogs::answerOpenPanel(std::optional<QString> path) { m_openAnswers.enqueue(std::move(path)); }
void ScriptedDialogs::answerSavePanel(std::optional<QString> path, QList<int> typeSwitches)
{
    m_saveAnswers.enqueue(SaveAnswer{std::move(path), std::move(typeSwitches)});
}

int ScriptedDialogs::alert(const AlertRequest &request)
{
    Shown s;
    s.kind = Shown::Kind::Alert;
    s.alert = request;
    shown.append(s);
    // An empty queue does not stop the call; it only raises the count that unansweredCount()
    // reports.
    if (m_alertAnswers.isEmpty()) {
        ++m_unanswered;
        return -1;
    }
    return m_alertAnswers.dequeue();
}

std::optional<QString> ScriptedDialogs::openPanel(const OpenPanelRequest &request)
{
    Shown s;
    s.kind = Shown::Kind::OpenPanel;
    s.open = request;
    shown.append(s);
    if (m_openAnswers.isEmpty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    return m_openAnswers.dequeue();
}

std::optional<SavePanelResult> ScriptedDialogs::savePanel(const SavePanelRequest &request)
{
    Shown s;
    s.kind = Shown::Kind::SavePanel;
    s.save = request;
    shown.append(s);
    if (m_saveAnswers.isEmpty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    const SaveAnswer answer = m_saveAnswers.dequeue();
    int type = request.selectedType;
    // Each queued switch reaches onTypeChanged in order and the last one becomes the result's
    // type; with no switches the request's selectedType is kept.
    for (int t : answer.typeSwitches) {
        type = t;
        if (request.onTypeChanged)
            request.onTypeChanged(t);
    }
    // A cancelled answer still replays its type switches before cancelling.
    if (!answer.path)
        return std::nullopt;
    return SavePanelResult{*answer.path, type};
}

QList<AlertRequest> ScriptedDialogs::alerts() const
{
    QList<AlertRequest> out;
    for (const Shown &s : shown)
        if (s.kind == Shown::Kind::Alert)
            out.append(s.alert);
    return out;
}

int ScriptedDialogs::unansweredCount() const { return m_unanswered; }

int ScriptedDialogs::pendingAnswers() const
{
    // Answers queued but never taken, summed over all three queues.
    return m_alertAnswers.size() + m_openAnswers.size() + m_saveAnswers.size();
}
