#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// When writing suggestions may start on their own. Stored in the settings
// under "suggestionMode" as its raw value ("eager", "calm", "manual").
//
//   SuggestionMode mode = SuggestionMode::calm;
//   switch (mode) { case SuggestionMode::eager: ... }
class SuggestionMode
{
public:
    enum Value {
        eager,  // automatic after 0.4 s once the text before the caret holds 3 words
        calm,   // automatic after 1.0 s once the caret's paragraph holds 3 words
        manual, // never automatic; only when the user asks
    };

    constexpr SuggestionMode(Value value = calm) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // Every mode, in order: eager, calm, manual.
    static constexpr std::array<SuggestionMode, 3> allCases() { return {eager, calm, manual}; }

    // "eager", "calm" or "manual". Also the mode's identifier.
    QString rawValue() const;
    QString id() const { return rawValue(); }

    // Exactly one of the three raw values (case-sensitive); anything else gives none.
    static std::optional<SuggestionMode> fromRawValue(const QString &raw);
    // The reading of the stored setting: "eager" and "manual" map to their modes,
    // every other text (also "calm") to calm.
    static SuggestionMode fromSetting(const QString &stored);

    friend constexpr bool operator==(SuggestionMode a, SuggestionMode b) { return a.m_value == b.m_value; }
    friend constexpr bool operator==(SuggestionMode a, Value b) { return a.m_value == b; }

private:
    Value m_value;
};

inline size_t qHash(SuggestionMode mode, size_t seed = 0) noexcept
{
    return qHash(int(mode.value()), seed);
}

template<>
struct std::hash<SuggestionMode>
{
    size_t operator()(SuggestionMode mode) const noexcept { return std::hash<int>()(int(mode.value())); }
};
