#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace ExportService {

// An export format, identified by its label ("Markdown", "PDF").
class Format
{
public:
    enum Value { Markdown, Pdf };

    constexpr Format(Value value = Markdown) : m_value(value) {} // NOLINT: implicit from the case

    constexpr Value value() const { return m_value; }
    // The label shown in the save panel's type switch, also the identity.
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The MIME type of the written file: the type the MIME database gives
    // for the "md" extension (plain text when it knows none); PDF's type.
    QString contentType() const;
    // The file-name extension the save panel adds, without the dot.
    QString suffix() const;

    // Exact match of "Markdown" or "PDF"; any other text gives none.
    static std::optional<Format> fromRawValue(const QString &raw);
    static QList<Format> allCases();

    constexpr bool operator==(const Format &) const = default;

private:
    Value m_value;
};

inline size_t qHash(const Format &format, size_t seed = 0) noexcept
{
    return ::qHash(int(format.value()), seed);
}

} // namespace ExportService
