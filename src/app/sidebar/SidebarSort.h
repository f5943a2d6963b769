#pragma once

#include <QList>
#include <QString>

#include <optional>

// The sidebar's sort order. Stored under "sidebarSort" as its raw text; the
// sidebar keeps the raw text and treats any text that is none of the three
// raw values as manual order.
class SidebarSort
{
public:
    enum class Kind { Manual, LastEdited, Title };

    constexpr SidebarSort(Kind kind) : m_kind(kind) {}

    // Exact, case-sensitive match of a raw value; anything else gives none.
    static std::optional<SidebarSort> fromRaw(const QString &raw);
    // Every case in the order it is shown: Manual, Last Edited, Title.
    static QList<SidebarSort> allCases();

    Kind kind() const { return m_kind; }
    QString rawValue() const; // also the identity
    QString label() const;

    friend bool operator==(SidebarSort a, SidebarSort b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
};

size_t qHash(SidebarSort sort, size_t seed = 0);
