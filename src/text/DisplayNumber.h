#pragma once

#include <QString>

// Numbers shown from a stored real: truncated toward zero and written as a
// plain decimal integer (17.9 shows as 17). A value that is not finite or
// does not fit a 64-bit integer shows as "–": the controls never write one.
class DisplayNumber
{
public:
    static QString whole(double value);
    // value × 100, truncated: 0.5 → "50", 0.999 → "99", 1 → "100".
    static QString wholePercent(double fraction);
};
