/*
 * Maps each sort order to the raw text stored in settings and to the label shown in the sort menu.
 * fromRaw reverses rawValue by scanning allCases, and hashing goes through rawValue as well.
 */
#include "app/sidebar/SidebarSort.h"

#include <QHash>

std::optional<SidebarSort> SidebarSort::fromRaw(const QString &raw)
{
    for (const SidebarSort sort : allCases()) {
        // Each kind has a distinct raw text, so at most one case can match.
        if (sort.rawValue() == raw)
            return sort;
    }
    return std::nullopt;
}

QList<SidebarSort> SidebarSort::allCases()
{
    return {Kind::Manual, Kind::LastEdited, Kind::Title};
}

QString SidebarSort::rawValue() const
{
    switch (m_kind) {
    case Kind::Manual: return QStringLiteral("manual");
    case Kind::LastEdited: return QStringLiteral("lastEdited");
    case Kind::Title: return QStringLiteral("title");
    }
    return {};
}

QString SidebarSort::label() const
{
    switch (m_kind) {
    case Kind::Manual: return QStringLiteral("Manual");
    case Kind::LastEdited: return QStringLiteral("Last Edited");
    case Kind::Title: return QStringLiteral("Title");
    }
    return {};
}

// Hashing the raw text agrees with operator==, because two sorts are equal exactly when their
// kinds, and so their raw texts, are equal.
size_t qHash(SidebarSort sort, size_t seed)
{
    return qHash(sort.rawValue(), seed);
}
