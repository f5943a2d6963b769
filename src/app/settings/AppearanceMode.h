#pragma once

#include <QList>
#include <QString>

#include <optional>

// The three appearance choices. Stored as their raw text under
// "appearanceMode"; built back from a stored text by exact, case-sensitive
// match, so "Dark" or " dark" give no mode at all.
class AppearanceMode
{
public:
    enum class Kind { System, Light, Dark };

    // The colour scheme a window takes from a stored text: System sets none
    // (the desktop's own palette applies), Dark the dark one, and "light" or
    // any other text the light one.
    enum class ColorScheme { None, Light, Dark };

    constexpr AppearanceMode(Kind kind) : m_kind(kind) {}

    static std::optional<AppearanceMode> fromRawValue(const QString &raw);
    static QList<AppearanceMode> allCases();
    static ColorScheme colorScheme(const QString &storedRaw);

    Kind kind() const { return m_kind; }
    QString rawValue() const;
    // The title shown in pickers: "Auto", "Light", "Dark".
    QString title() const;
    QString id() const { return rawValue(); }

    friend bool operator==(AppearanceMode a, AppearanceMode b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
};

inline size_t qHash(AppearanceMode mode, size_t seed = 0)
{
    return qHash(mode.rawValue(), seed);
}
