#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

class QTimer;

// Wakes the sidebar when a relative time it shows ("5 minutes ago") next
// reads otherwise, and never in between: each row drawn tells the clock its
// date, and one single-shot timer waits for the earliest change among them.
// A just-edited note's row changes every second for its first minute, an
// older one at its next minute, hour or day; a list of old notes wakes the
// application a few times a day at most.
//
// The clock runs only while active (the sidebar shown in the active
// window): an inactive clock keeps no timer, so a window in the background
// or with its sidebar hidden costs nothing while nobody works in it. On
// becoming active it asks for the rows to be drawn again at once (due()).
class RelativeTimeClock : public QObject
{
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;

    explicit RelativeTimeClock(QObject *parent = nullptr);

    // The time that the rows are drawn at; the system clock unless set.
    void setNow(Now now);
    QDateTime now() const;

    void setActive(bool active);
    bool isActive() const { return m_active; }

    // A row showing the relative time of `date` was drawn at `drawnAt`.
    void rowDrawn(const QDateTime &date, const QDateTime &drawnAt);
    // When the clock wakes next; none while it waits for nothing.
    std::optional<QDateTime> deadline() const;

signals:
    // A drawn relative time reads otherwise now: draw the rows again.
    void due();

private:
    void arm(const QDateTime &at);

    Now m_now;
    bool m_active = false;
    QTimer *m_timer = nullptr;
    std::optional<QDateTime> m_deadline;
};
