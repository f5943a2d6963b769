#include "suggestions/SuggestionRequest.h"

#include <QMetaObject>
#include <QPointer>

SuggestionRequest::SuggestionRequest(QObject *parent) : QObject(parent) {}

SuggestionRequest::~SuggestionRequest() = default;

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
