#include "suggestions/QwenEngine.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

QwenEngine::QwenEngine(QObject *parent) : QObject(parent), m_lastUsed(QDateTime::currentDateTime()) {}

QwenEngine::~QwenEngine() = default;

QwenEngine &QwenEngine::shared()
{
    // Function-local statics are created once even when threads race here.
    static QwenEngine *instance = [] {
        auto *engine = new QwenEngine;
        if (QCoreApplication *app = QCoreApplication::instance())
            engine->moveToThread(app->thread());
        return engine;
    }();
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
    // std::optional's == : both none, or equal numbers (NaN never equal).
    if (m_upgradeProgress == progress)
        return;
    m_upgradeProgress = progress;
    emit upgradeProgressChanged();
}

void QwenEngine::setContainer(std::shared_ptr<ModelContainer> container)
{
    // Readers of the container hear of every write, none over none included.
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
    QTimer *old = m_idleTimer;
    if (timer)
        timer->setParent(this);
    m_idleTimer = timer;
    emit idleTimerChanged();
    if (old) {
        old->stop();
        old->deleteLater();
    }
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

std::shared_ptr<SuggestionRequest> QwenEngine::suggest(const QString &text, float temperature)
{
    auto request = SuggestionRequest::create();
    if (QThread::currentThread() != thread()) {
        request->moveToThread(thread());
        QMetaObject::invokeMethod(
            this, [this, request, text, temperature] { beginRequest(request, text, temperature); },
            Qt::QueuedConnection);
        return request;
    }
    beginRequest(request, text, temperature);
    return request;
}

void QwenEngine::beginRequest(const std::shared_ptr<SuggestionRequest> &request, const QString &text,
                              float temperature)
{
    setLastUsed(QDateTime::currentDateTime());

    const std::shared_ptr<ModelContainer> container = m_container;
    if (!container) {
        qCDebug(lcSuggestions, "skipped: model not ready");
        request->finish(std::nullopt);
        return;
    }

    // One generation at a time: stop the previous one and let it end before
    // this one starts, so two never compete for the model.
    if (const std::shared_ptr<SuggestionRequest> previous = m_running) {
        previous->cancel();
        if (!previous->isFinished()) {
            previous->onFinished(this, [this, request, container, text, temperature](const std::optional<QString> &) {
                startGeneration(request, container, text, temperature);
            });
            return;
        }
    }
    startGeneration(request, container, text, temperature);
}

void QwenEngine::startGeneration(const std::shared_ptr<SuggestionRequest> &request,
                                 const std::shared_ptr<ModelContainer> &container, const QString &text,
                                 float temperature)
{
    // A caller that gave up (before or during the wait) starts nothing.
    if (request->isCanceled()) {
        request->finish(std::nullopt);
        return;
    }

    const SuggestionPrompt::Built built = SuggestionPrompt::build(text);
    auto task = SuggestionRequest::create();

    // The generation runs on the global thread pool. It sees only what it is
    // handed: the container, the prompt, the temperature and the task's stop
    // token, which it tests once per stream event and after reading.
    QThreadPool::globalInstance()->start([task, container, built, temperature]() mutable {
        const std::optional<QString> result = runGeneration(*container, built, temperature, task->stopToken());
        SuggestionRequest *target = task.get();
        QMetaObject::invokeMethod(
            target, [task = std::move(task), result] { task->finish(result); }, Qt::QueuedConnection);
    });

    setRunning(task);

    // Cancelling the caller's request cancels the generation at once, on
    // whatever thread the caller cancels from. std::stop_callback runs the
    // handler synchronously inside request_stop(), or right here when the
    // request was cancelled already; it unregisters when destroyed, which is
    // when the generation's answer has been handed on.
    using Handler = std::stop_callback<std::function<void()>>;
    auto handler = std::make_shared<Handler>(request->stopToken(),
                                             std::function<void()>([source = task->stopSource()]() mutable {
                                                 source.request_stop();
                                             }));
    task->onFinished(this, [request, handler](const std::optional<QString> &result) { request->finish(result); });
}

void QwenEngine::unload()
{
    if (m_loadTask) {
        m_loadTask->cancel();
        setLoadTask(nullptr);
    }
    // The finished (or cancelled) task stays in `running` for the next request.
    if (m_running)
        m_running->cancel();
    setContainer(nullptr);
    setUpgradeProgress(std::nullopt);
    setState(State::idle());
    if (m_idleTimer)
        setIdleTimer(nullptr);
}

ModelContainer::GenerateParameters QwenEngine::generateParameters(float temperature)
{
    ModelContainer::GenerateParameters p;
    p.maxTokens = 24;
    p.temperature = temperature;
    p.topP = 1.0f;
    p.topK = 0;
    p.minP = 0.0f;
    p.repetitionPenalty = 1.15f;
    p.repetitionContextSize = 64;
    p.presencePenalty = std::nullopt;
    p.presenceContextSize = 20;
    p.frequencyPenalty = std::nullopt;
    p.frequencyContextSize = 20;
    p.prefillStepSize = 512;
    p.maxKVSize = std::nullopt;
    p.kvBits = std::nullopt;
    p.kvGroupSize = 64;
    p.quantizedKVStart = 0;
    return p;
}

std::optional<QString> QwenEngine::runGeneration(ModelContainer &container, const SuggestionPrompt::Built &built,
                                                 float temperature, std::stop_token stop)
{
    QList<qint32> tokens;
    container.perform([&](ModelContainer &model) { tokens = model.encode(built.prompt); });

    ModelContainer::Generation generation =
        container.generate(ModelContainer::Input{tokens}, generateParameters(temperature), std::nullopt, stop);
    if (!generation.stream) {
        qCCritical(lcSuggestions, "generation failed: %s", qUtf8Printable(generation.error));
        return std::nullopt;
    }

    // Read up to the first line feed: the cleaning keeps only the first line,
    // so nothing after it is worth generating.
    QString text;
    while (std::optional<ModelContainer::Event> event = generation.stream->next()) {
        if (stop.stop_requested())
            return std::nullopt;
        if (event->kind != ModelContainer::Event::Kind::chunk)
            continue; // completion information and tool calls change nothing
        text += event->text;
        if (text.contains(u'\n'))
            break;
    }
    generation.stream.reset();
    if (stop.stop_requested())
        return std::nullopt;

    std::optional<QString> cleaned = SuggestionPrompt::clean(text, built.context, built.droppedTrailingSpace);
    if (!cleaned) {
        qCDebug(lcSuggestions, "dropped: empty or unusable output");
        return std::nullopt;
    }
    return cleaned;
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
