#include "text/RelativeTime.h"

#include <QLocale>

#include <unicode/ureldatefmt.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// ICU's name for the interface locale. The "C" locale of a session without
// LANG is English text, but ICU's POSIX English has no singular forms ("1
// seconds ago"), so it is read as US English.
QByteArray icuLocaleName(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en_US");
    return locale.name().toUtf8();
}

struct Formatter {
    explicit Formatter(const QByteArray &localeName) : locale(localeName)
    {
        UErrorCode status = U_ZERO_ERROR;
        formatter = ureldatefmt_open(localeName.constData(), nullptr, UDAT_STYLE_LONG,
                                     UDISPCTX_CAPITALIZATION_FOR_STANDALONE, &status);
        if (U_FAILURE(status))
            formatter = nullptr;
    }
    ~Formatter()
    {
        if (formatter)
            ureldatefmt_close(formatter);
    }
    Formatter(const Formatter &) = delete;
    Formatter &operator=(const Formatter &) = delete;
    QByteArray locale;
    URelativeDateTimeFormatter *formatter = nullptr;
};

// The units in milliseconds, smallest first. Each one is used from one
// whole unit of time up to the next unit's size.
constexpr qint64 unitMs[] = {1000LL,           60 * 1000LL,       3600 * 1000LL,      86400 * 1000LL,
                             7 * 86400 * 1000LL, 30 * 86400 * 1000LL, 365 * 86400 * 1000LL};
} // namespace

QDateTime RelativeTime::nextChange(const QDateTime &date, const QDateTime &now)
{
    const qint64 ahead = now.msecsTo(date); // positive: the date is still to come
    const qint64 magnitude = ahead < 0 ? -ahead : ahead;
    qint64 unit = unitMs[0];
    for (const qint64 u : unitMs) {
        if (magnitude >= u)
            unit = u;
    }
    const qint64 whole = magnitude / unit;
    if (ahead > 0 && whole > 0) {
        // Counting down: the text changes as soon as less than `whole`
        // units are left (each unit starts at its own size, so a smaller
        // unit also takes over there).
        return date.addMSecs(-(whole * unit) + 1);
    }
    // Counting up (a date less than a second ahead reads as now, as the
    // date just passed does): the next whole unit, or the next larger unit
    // when it starts first.
    const qint64 passed = -ahead;
    qint64 next = (passed / unit + 1) * unit;
    for (const qint64 u : unitMs) {
        if (u > passed) {
            next = std::min(next, u);
            break;
        }
    }
    return date.addMSecs(next);
}

QString RelativeTime::text(const QDateTime &date, const QDateTime &now)
{
    const double seconds = double(now.msecsTo(date)) / 1000.0; // negative in the past
    const double magnitude = std::fabs(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double value = seconds;
    if (magnitude >= 365.0 * 86400) {
        unit = UDAT_REL_UNIT_YEAR;
        value = seconds / (365.0 * 86400);
    } else if (magnitude >= 30.0 * 86400) {
        unit = UDAT_REL_UNIT_MONTH;
        value = seconds / (30.0 * 86400);
    } else if (magnitude >= 7.0 * 86400) {
        unit = UDAT_REL_UNIT_WEEK;
        value = seconds / (7.0 * 86400);
    } else if (magnitude >= 86400) {
        unit = UDAT_REL_UNIT_DAY;
        value = seconds / 86400;
    } else if (magnitude >= 3600) {
        unit = UDAT_REL_UNIT_HOUR;
        value = seconds / 3600;
    } else if (magnitude >= 60) {
        unit = UDAT_REL_UNIT_MINUTE;
        value = seconds / 60;
    }
    value = std::trunc(value);
    if (value == 0)
        value = 0; // no "-0"

    // One formatter per thread, opened again only when the locale changes.
    thread_local std::unique_ptr<Formatter> cached;
    const QByteArray localeName = icuLocaleName(QLocale());
    if (!cached || cached->locale != localeName)
        cached = std::make_unique<Formatter>(localeName);
    const Formatter &f = *cached;
    if (!f.formatter)
        return QLocale().toString(date, QLocale::ShortFormat);
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ureldatefmt_format(f.formatter, value, unit, buffer, 128, &status);
    if (U_FAILURE(status) || length <= 0)
        return QLocale().toString(date, QLocale::ShortFormat);
    return QString(reinterpret_cast<const QChar *>(buffer), std::min<int32_t>(length, 128));
}
