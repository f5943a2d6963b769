#pragma once

#include <QDateTime>
#include <QString>

// A date as a relative time in the user's locale ("5 minutes ago",
// "yesterday", "in 2 hours"), by ICU's relative date-time formatter, in the
// largest whole unit that fits (seconds, minutes, hours, days, weeks,
// months, years). The sidebar draws its rows again every second, so the
// texts follow the clock.
class RelativeTime
{
public:
    static QString text(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
};
