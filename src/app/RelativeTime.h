#pragma once

#include <QDateTime>
#include <QString>

// A date as a relative time in the user's locale ("5 minutes ago",
// "yesterday", "in 2 hours"), by ICU's relative date-time formatter, in the
// largest whole unit that fits (seconds, minutes, hours, days, weeks,
// months, years). The sidebar draws it again as time passes.
class RelativeTime
{
public:
    static QString text(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
    // How soon the text of a date this old may change, in milliseconds.
    static int refreshIntervalMs(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
};
