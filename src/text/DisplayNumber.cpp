/*
 * Truncates toward zero and prints through qlonglong; non-finite results or ones reaching ±9.2e18
 * print as a dash.
 */
#include "text/DisplayNumber.h"

#include <cmath>

QString DisplayNumber::whole(double value)
{
    const double truncated = std::trunc(value);
    if (!std::isfinite(truncated) || truncated >= 9.2e18 || truncated <= -9.2e18)
        return QStringLiteral("–");
    return QString::number(static_cast<qlonglong>(truncated));
}

QString DisplayNumber::wholePercent(double fraction)
{
    return whole(fraction * 100.0);
}
