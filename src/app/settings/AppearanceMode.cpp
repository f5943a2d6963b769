/*
 * Maps appearance modes to and from their stored text and to a window colour scheme. fromRawValue
 * walks allCases, so recognising a text needs only rawValue's switch.
 */
#include "app/settings/AppearanceMode.h"

std::optional<AppearanceMode> AppearanceMode::fromRawValue(const QString &raw)
{
    for (AppearanceMode mode : allCases()) {
        if (mode.rawValue() == raw) // exact and case-sensitive on purpose
            return mode;
    }
    return std::nullopt;
}

QList<AppearanceMode> AppearanceMode::allCases()
{
    return {AppearanceMode(Kind::System), AppearanceMode(Kind::Light), AppearanceMode(Kind::Dark)};
}

AppearanceMode::ColorScheme AppearanceMode::colorScheme(const QString &storedRaw)
{
    const auto mode = fromRawValue(storedRaw);
    // An empty or unknown text gives Light, the same as "light"; only "system" leaves the scheme
    // unset.
    if (!mode)
        return ColorScheme::Light;
    switch (mode->kind()) {
    case Kind::System:
        return ColorScheme::None;
    case Kind::Dark:
        return ColorScheme::Dark;
    case Kind::Light:
        break;
    }
    return ColorScheme::Light;
}

QString AppearanceMode::rawValue() const
{
    switch (m_kind) {
    case Kind::System:
        return QStringLiteral("system");
    case Kind::Light:
        return QStringLiteral("light");
    case Kind::Dark:
        return QStringLiteral("dark");
    }
    // Reached only for a value outside the three kinds, which gives an empty text.
    return {};
}

QString AppearanceMode::title() const
{
    switch (m_kind) {
    case Kind::System:
        return QStringLiteral("Auto");
    case Kind::Light:
        return QStringLiteral("Light");
    case Kind::Dark:
        return QStringLiteral("Dark");
    }
    return {};
}
