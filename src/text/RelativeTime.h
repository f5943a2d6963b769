#pragma once

#include <QDateTime>
#include <QString>

// A date as a relative time in the user's locale ("5 minutes ago",
// "yesterday", "in 2 hours"), by ICU's relative date-time formatter, in the
// largest whole unit that fits (seconds, minutes, hours, days, weeks,
// months, years).
class RelativeTime
{
public:
    static QString text(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
    // The first moment after `now` at which text(date, ·) reads otherwise:
    // the next whole second, minute, hour... of the time between the two
    // (or the next larger unit, whichever comes first). A view that shows
    // the text draws it again then, and not before.
    static QDateTime nextChange(const QDateTime &date, const QDateTime &now);
};
