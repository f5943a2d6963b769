#include "app/sidebar/RelativeTimeClock.h"

#include "text/RelativeTime.h"

#include <QTimer>

#include <algorithm>

RelativeTimeClock::RelativeTimeClock(QObject *parent)
    : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // A coarse timer may fire up to 5% early, before the text has changed,
    // and would then need a second wake-up for the same change.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_deadline.reset();
        emit due();
    });
}

void RelativeTimeClock::setNow(Now now)
{
    m_now = std::move(now);
}

QDateTime RelativeTimeClock::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTime();
}

void RelativeTimeClock::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active) {
        m_timer->stop();
        m_deadline.reset();
        return;
    }
    // What is shown may have aged while the clock slept.
    emit due();
}

void RelativeTimeClock::rowDrawn(const QDateTime &date, const QDateTime &drawnAt)
{
    if (!m_active || !date.isValid() || !drawnAt.isValid())
        return;
    const QDateTime next = RelativeTime::nextChange(date, drawnAt);
    if (!m_deadline || next < *m_deadline)
        arm(next);
}

std::optional<QDateTime> RelativeTimeClock::deadline() const
{
    return m_deadline;
}

void RelativeTimeClock::arm(const QDateTime &at)
{
    m_deadline = at;
    // QTimer takes an int of milliseconds: a change further off than ~24
    // days is waited for in steps (each wake-up draws the rows, which arm
    // the clock again).
    constexpr qint64 longest = 24LL * 86400 * 1000;
    const qint64 wait = std::clamp<qint64>(now().msecsTo(at), 0, longest);
    m_timer->start(int(wait));
}
