#include "suggestions/SuggestionHint.h"

#include <QCoreApplication>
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
    // Function-local statics are created once even when threads race here;
    // the hint and its timer belong to the main thread.
    static SuggestionHint *instance = [] {
        auto *hint = new SuggestionHint;
        if (QCoreApplication *app = QCoreApplication::instance())
            hint->moveToThread(app->thread());
        return hint;
    }();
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
