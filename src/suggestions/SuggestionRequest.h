#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// A cancellable asynchronous operation whose result is an optional text: the
// handle QwenEngine::suggest() gives its caller, and the generation task the
// engine keeps in `running`.
//
// Lives on the main thread and finishes there: finished() is always emitted
// from the event loop, never from inside the call that created the request,
// so a caller can connect after receiving it. cancel() may be called from any
// thread; it requests a stop through the request's std::stop_source, which
// runs every std::stop_callback registered on stopToken() at once, on the
// cancelling thread. Cancelling a finished request does nothing.
class SuggestionRequest final : public QObject
{
    Q_OBJECT
public:
    explicit SuggestionRequest(QObject *parent = nullptr);
    ~SuggestionRequest() override;

    // A new request owned by shared pointers. The last owner may let go on
    // any thread, even inside finished(): the object is deleted by its own
    // (main) thread's event loop.
    static std::shared_ptr<SuggestionRequest> create();

    // Asks the operation to stop. Thread-safe; idempotent.
    void cancel();
    bool isCanceled() const;
    // What the operation's body tests for cancellation.
    std::stop_token stopToken() const { return m_stop.get_token(); }
    // A copy that cancels this request from wherever it is held, without
    // touching the object (for cancellation handlers that may outlive it).
    std::stop_source stopSource() const { return m_stop; }

    // Main thread only.
    bool isFinished() const { return m_finished; }
    // The answer; none before the request has finished.
    std::optional<QString> result() const { return m_result; }

    // Calls fn(result) on the main thread once the request has finished; when
    // it already has, fn is called from the event loop soon after.
    void onFinished(QObject *context, std::function<void(const std::optional<QString> &)> fn);

    // For the operation's owner: records the answer and emits finished() from
    // the event loop. Only the first call counts.
    void finish(const std::optional<QString> &result);

signals:
    void finished(const std::optional<QString> &result);

private:
    std::stop_source m_stop;
    bool m_finished = false;
    std::atomic<bool> m_finishPosted = false;
    std::optional<QString> m_result;
};
