/*
 * Converts modes to and from their stored text; fromRawValue rejects unknown text, while
 * fromSetting falls back to calm.
 */
#include "suggestions/SuggestionMode.h"

QString SuggestionMode::rawValue() const
{
    switch (m_value) {
    case eager:
        return QStringLiteral("eager");
    case calm:
        return QStringLiteral("calm");
    case manual:
        return QStringLiteral("manual");
    }
    // Reached only for a value outside the enum, which then reads as calm.
    return QStringLiteral("calm");
}

std::optional<SuggestionMode> SuggestionMode::fromRawValue(const QString &raw)
{
    for (SuggestionMode mode : allCases()) {
        if (mode.rawValue() == raw)
            return mode;
    }
    return std::nullopt;
}

SuggestionMode SuggestionMode::fromSetting(const QString &stored)
{
    if (stored == QLatin1String("eager"))
        return eager;
    if (stored == QLatin1String("manual"))
        return manual;
    return calm;
}
