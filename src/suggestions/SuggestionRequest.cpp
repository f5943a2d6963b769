#include "suggestions/SuggestionRequest.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

SuggestionRequest::SuggestionRequest(QObject *parent) : QObject(parent) {}

SuggestionRequest::~SuggestionRequest() = default;

std::shared_ptr<SuggestionRequest> SuggestionRequest::create()
{
    return std::shared_ptr<SuggestionRequest>(new SuggestionRequest, [](SuggestionRequest *request) {
        // While the application runs, its event loop deletes the request: safe
        // from any thread and from inside the request's own finished(). Once
        // the application object is gone (its destructor drops the events
        // still queued, some holding requests, while it holds the event
        // queue's lock) posting would deadlock, and no loop is left to emit
        // anything, so the request is deleted at once.
        if (QCoreApplication::instance())
            request->deleteLater();
        else
            delete request;
    });
}

void SuggestionRequest::cancel()
{
    // Once the answer is decided there is nothing left to stop.
    if (m_finishPosted.load())
        return;
    m_stop.request_stop();
}

bool SuggestionRequest::isCanceled() const
{
    return m_stop.stop_requested();
}

void SuggestionRequest::onFinished(QObject *context, std::function<void(const std::optional<QString> &)> fn)
{
    if (m_finished) {
        QPointer<QObject> guard(context);
        const std::optional<QString> result = m_result;
        QMetaObject::invokeMethod(
            context, [guard, fn = std::move(fn), result] {
                if (guard)
                    fn(result);
            },
            Qt::QueuedConnection);
        return;
    }
    connect(this, &SuggestionRequest::finished, context, std::move(fn), Qt::SingleShotConnection);
}

void SuggestionRequest::finish(const std::optional<QString> &result)
{
    if (m_finishPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this, result] {
            m_result = result;
            m_finished = true;
            emit finished(result);
        },
        Qt::QueuedConnection);
}
