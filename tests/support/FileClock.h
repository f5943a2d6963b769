#pragma once

// The clock file systems take change and modification times from: the
// kernel's coarse real-time clock, which moves in ticks of a few
// milliseconds. Two changes of a file within one tick may leave it with the
// same times, so a test that changes a file "after" an earlier change waits
// until the clock has moved past that change's time first.

#include <QTest>

#include <ctime>

namespace FileClock {

inline qint64 nowNs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Waits (a tick at most, a second at the very most) until a change made
// now gets a later time than `ns`.
inline void waitPast(qint64 ns)
{
    for (int i = 0; i < 1000 && nowNs() <= ns; ++i)
        QTest::qSleep(1);
}

} // namespace FileClock
