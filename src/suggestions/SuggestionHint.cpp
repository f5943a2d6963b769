#include "suggestions/SuggestionHint.h"

#include <QTimer>

SuggestionHint::SuggestionHint(QObject *parent) : QObject(parent)
{
    // One timer stands for the pending clearing: restarting it drops the older
    // clearing, so an old message's deadline can never clear a newer one.
    m_clearTimer = new QTimer(this);
    m_clearTimer->setSingleShot(true);
    m_clearTimer->setTimerType(Qt::PreciseTimer);
    m_clearTimer->setInterval(clearDelayMs);
    connect(m_clearTimer, &QTimer::timeout, this, [this] { setText(std::nullopt); });
}

SuggestionHint::~SuggestionHint() = default;

SuggestionHint &SuggestionHint::shared()
{
    static SuggestionHint *instance = new SuggestionHint;
    return *instance;
}

void SuggestionHint::show(const QString &message)
{
    setText(message);
    m_clearTimer->start();
}

void SuggestionHint::setText(const std::optional<QString> &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}
