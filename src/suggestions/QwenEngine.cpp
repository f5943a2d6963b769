#include "suggestions/QwenEngine.h"

#include "platform/Logging.h"

#include <QTimer>

QwenEngine::QwenEngine(QObject *parent) : QObject(parent), m_lastUsed(QDateTime::currentDateTime()) {}

QwenEngine::~QwenEngine() = default;

QwenEngine &QwenEngine::shared()
{
    static QwenEngine *instance = new QwenEngine;
    return *instance;
}

void QwenEngine::setState(const State &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void QwenEngine::setUpgradeProgress(std::optional<double> progress)
{
    if (m_upgradeProgress == progress)
        return;
    m_upgradeProgress = progress;
    emit upgradeProgressChanged();
}

void QwenEngine::setContainer(std::shared_ptr<ModelContainer> container)
{
    m_container = std::move(container);
    emit containerChanged();
}

void QwenEngine::setLoadTask(std::shared_ptr<SuggestionRequest> task)
{
    if (m_loadTask == task)
        return;
    m_loadTask = std::move(task);
    emit loadTaskChanged();
}

void QwenEngine::setIdleTimer(QTimer *timer)
{
    if (m_idleTimer == timer)
        return;
    if (timer)
        timer->setParent(this);
    m_idleTimer = timer;
    emit idleTimerChanged();
}

void QwenEngine::setRunning(std::shared_ptr<SuggestionRequest> task)
{
    if (m_running == task)
        return;
    m_running = std::move(task);
    emit runningChanged();
}

void QwenEngine::setLastUsed(const QDateTime &when)
{
    if (m_lastUsed == when)
        return;
    m_lastUsed = when;
    emit lastUsedChanged();
}

std::shared_ptr<SuggestionRequest> QwenEngine::suggest(const QString &, float)
{
    auto request = std::make_shared<SuggestionRequest>();
    setLastUsed(QDateTime::currentDateTime());
    qCDebug(lcSuggestions, "skipped: model not ready");
    request->finish(std::nullopt);
    return request;
}

void QwenEngine::unload()
{
    setContainer(nullptr);
    setState(State::idle());
}

ModelContainer::GenerateParameters QwenEngine::generateParameters(float temperature)
{
    ModelContainer::GenerateParameters p;
    p.temperature = temperature;
    return p;
}

std::optional<QString> QwenEngine::runGeneration(ModelContainer &, const SuggestionPrompt::Built &, float,
                                                 std::stop_token)
{
    return std::nullopt;
}

void QwenEngine::startGeneration(const std::shared_ptr<SuggestionRequest> &, const std::shared_ptr<ModelContainer> &,
                                 const QString &, float)
{
}

char *toString(const QwenEngine::State &state)
{
    static const char *names[] = {"downloading", "failed", "idle", "loading", "ready"};
    QByteArray text = names[int(state.kind())];
    if (state.kind() == QwenEngine::State::Kind::downloading)
        text += state.fraction() ? " " + QByteArray::number(*state.fraction()) : QByteArray(" (none)");
    if (state.kind() == QwenEngine::State::Kind::failed)
        text += " \"" + state.message().toUtf8() + '"';
    return qstrdup(text.constData());
}
