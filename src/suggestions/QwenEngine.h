#pragma once

#include "suggestions/ModelContainer.h"
#include "suggestions/SuggestionPrompt.h"
#include "suggestions/SuggestionRequest.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

class QTimer;

// The process-wide suggestion engine: turns the text before the caret into a
// short continuation with an on-device language model, one generation at a
// time, off the main thread. Every property is read and written on the main
// thread; each tells its readers through its own <name>Changed signal.
class QwenEngine final : public QObject
{
    Q_OBJECT
public:
    // Whether this build can run a language model at all. It cannot: no model
    // is ever loaded, `container` stays none, `state` stays idle, and every
    // suggest() answers none. The editor treats suggestions as switched off and
    // Settings shows only the explanation when this is false.
    static constexpr bool modelCapability = false;

    // Seconds after the last use when a loaded model may be released.
    static constexpr double defaultIdleRelease = 600.0;

    class State
    {
    public:
        enum class Kind { downloading, failed, idle, loading, ready };

        // The model is being downloaded; fraction done, none while unknown.
        static State downloading(std::optional<double> fraction = std::nullopt) { return State(Kind::downloading, fraction, {}); }
        // Loading the model failed.
        static State failed(const QString &message) { return State(Kind::failed, std::nullopt, message); }
        static State idle() { return State(Kind::idle, std::nullopt, {}); }
        static State loading() { return State(Kind::loading, std::nullopt, {}); }
        static State ready() { return State(Kind::ready, std::nullopt, {}); }

        Kind kind() const { return m_kind; }
        std::optional<double> fraction() const { return m_fraction; }
        QString message() const { return m_message; }

        // Same case; for downloading both fractions none or numerically equal
        // (NaN never equal); for failed equal messages.
        friend bool operator==(const State &a, const State &b)
        {
            if (a.m_kind != b.m_kind)
                return false;
            switch (a.m_kind) {
            case Kind::downloading:
                if (a.m_fraction.has_value() != b.m_fraction.has_value())
                    return false;
                return !a.m_fraction || *a.m_fraction == *b.m_fraction;
            case Kind::failed:
                return a.m_message == b.m_message;
            default:
                return true;
            }
        }

    private:
        State(Kind kind, std::optional<double> fraction, const QString &message)
            : m_kind(kind), m_fraction(fraction), m_message(message)
        {
        }
        Kind m_kind;
        std::optional<double> m_fraction;
        QString m_message;
    };

    // A fresh engine; the application uses shared().
    explicit QwenEngine(QObject *parent = nullptr);
    ~QwenEngine() override;

    // The process-wide instance, created on first use.
    static QwenEngine &shared();

    State state() const { return m_state; }
    std::optional<double> upgradeProgress() const { return m_upgradeProgress; }
    double idleRelease() const { return m_idleRelease; }
    std::shared_ptr<ModelContainer> container() const { return m_container; }
    std::shared_ptr<SuggestionRequest> loadTask() const { return m_loadTask; }
    // The generation in flight or the last one run.
    std::shared_ptr<SuggestionRequest> running() const { return m_running; }
    QDateTime lastUsed() const { return m_lastUsed; }
    QTimer *idleTimer() const { return m_idleTimer; }

    // Writers for model loading, which this build does not contain (nothing
    // calls them here but tests). Each tells its readers under the property's rule.
    void setState(const State &state);
    void setUpgradeProgress(std::optional<double> progress);
    void setContainer(std::shared_ptr<ModelContainer> container); // tells on every write
    void setLoadTask(std::shared_ptr<SuggestionRequest> task);
    void setIdleTimer(QTimer *timer); // takes ownership

    // A continuation of text (the editor's text before the caret) at the
    // sampling temperature. Runs on the main thread (a call from another
    // thread is carried there first). The answer arrives through
    // the returned request's finished() signal: the cleaned continuation, or
    // none when there is nothing to show. Cancelling the request while the
    // generation runs stops that generation; cancelling it while it waits for
    // the previous generation to end makes it answer none and start nothing.
    std::shared_ptr<SuggestionRequest> suggest(const QString &text, float temperature);

    // Releases the model and returns to idle. Main thread.
    void unload();

    // The sampling parameters of every generation at this temperature.
    static ModelContainer::GenerateParameters generateParameters(float temperature);

    // The body of a generation, off the main thread: encodes built.prompt,
    // generates, reads the stream up to the first line feed, and cleans. Tests
    // stop between events and after reading; none on cancellation, runtime
    // failure (logged) or unusable output (logged).
    static std::optional<QString> runGeneration(ModelContainer &container, const SuggestionPrompt::Built &built,
                                                float temperature, std::stop_token stop);

signals:
    void stateChanged();
    void upgradeProgressChanged();
    void containerChanged();
    void loadTaskChanged();
    void runningChanged();
    void lastUsedChanged();
    void idleTimerChanged();

private:
    void setRunning(std::shared_ptr<SuggestionRequest> task);
    void setLastUsed(const QDateTime &when);
    void beginRequest(const std::shared_ptr<SuggestionRequest> &request, const QString &text, float temperature);
    void startGeneration(const std::shared_ptr<SuggestionRequest> &request,
                         const std::shared_ptr<ModelContainer> &container, const QString &text, float temperature);

    State m_state = State::idle();
    std::optional<double> m_upgradeProgress;
    double m_idleRelease = defaultIdleRelease;
    std::shared_ptr<ModelContainer> m_container;
    std::shared_ptr<SuggestionRequest> m_loadTask;
    std::shared_ptr<SuggestionRequest> m_running;
    QDateTime m_lastUsed;
    QTimer *m_idleTimer = nullptr;
};

char *toString(const QwenEngine::State &state);
