#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QQueue>

// Dialogs for tests: answers from queues filled by the test and records
// everything that was shown. Installs itself as Dialogs::current() while it
// lives.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown {
        enum class Kind { Alert, OpenPanel, SavePanel };
        Kind kind = Kind::Alert;
        AlertRequest alert;
        OpenPanelRequest open;
        SavePanelRequest save;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void answerAlert(int button);
    void answerOpenPanel(std::optional<QString> path);
    // typeSwitches: the types the user picks, in order, before confirming.
    void answerSavePanel(std::optional<QString> path, QList<int> typeSwitches = {});

    int alert(const AlertRequest &request) override;
    std::optional<QString> openPanel(const OpenPanelRequest &request) override;
    std::optional<SavePanelResult> savePanel(const SavePanelRequest &request) override;

    QList<Shown> shown;
    QList<AlertRequest> alerts() const;
    int unansweredCount() const;
    int pendingAnswers() const;

private:
    struct SaveAnswer {
        std::optional<QString> path;
        QList<int> typeSwitches;
    };
    QQueue<int> m_alertAnswers;
    QQueue<std::optional<QString>> m_openAnswers;
    QQueue<SaveAnswer> m_saveAnswers;
    int m_unanswered = 0;
};
