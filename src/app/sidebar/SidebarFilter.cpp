#include "app/sidebar/SidebarFilter.h"

#include "text/NoteText.h"
#include "text/LocalizedText.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>

namespace {
// Either match lists the note: the text is tested first, so that the title
// is made only for notes whose text misses. The text is searched as it is
// held: UTF-8 is decoded only when its weights hold the query's.
bool isMatch(LocalizedText::Matcher &matcher, const Note &note)
{
    const bool inText = note.content.isUtf8() ? matcher.contains(QByteArrayView(note.content.toUtf8()))
                                              : matcher.contains(QStringView(note.content.toString()));
    return inText || matcher.contains(note.title());
}
} // namespace

QString SidebarFilter::query(const QString &search)
{
    return NoteText::trimmed(search, NoteText::isSpace);
}

bool SidebarFilter::sorts(const QString &sortRaw)
{
    return sortRaw == QLatin1String("lastEdited") || sortRaw == QLatin1String("title");
}

bool SidebarFilter::canReorder(const QString &search, const QString &sortRaw)
{
    return !sorts(sortRaw) && search.isEmpty();
}

std::optional<QUuid> SidebarFilter::droppedNoteId(const QStringList &texts)
{
    if (texts.isEmpty())
        return std::nullopt;
    // A UUID's own text form, 8-4-4-4-12 hex digits in either case; braces
    // or any other wrapping are refused.
    const QString &first = texts.first();
    if (first.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(first);
    // fromString gives the null UUID for text it cannot parse; the all-zero
    // UUID is well-formed text and parses.
    if (id.isNull() && first != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

bool SidebarFilter::matches(const Note &note, const QString &query)
{
    LocalizedText::Matcher matcher(query);
    return isMatch(matcher, note);
}

std::vector<qsizetype> SidebarFilter::visiblePositions(const QList<Note> &notes, const QString &search,
                                                       const QString &sortRaw)
{
    const QString q = query(search);
    const qsizetype n = notes.size();
    std::vector<qsizetype> positions;
    if (q.isEmpty()) {
        positions.resize(size_t(n));
        std::iota(positions.begin(), positions.end(), 0);
    } else {
        // Up to four threads, a matcher each: at 100,000 notes a key takes ~60 ms, ~210 ms on one thread (bench scale).
        const qsizetype parts = n < 1000 ? 1 : std::clamp(QThread::idealThreadCount(), 1, 4);
        std::vector<char> found(size_t(n), 0);
        QList<std::pair<qsizetype, qsizetype>> ranges;
        for (qsizetype part = 0; part < parts; ++part)
            ranges.append({n * part / parts, n * (part + 1) / parts});
        QtConcurrent::blockingMap(ranges, [&](const std::pair<qsizetype, qsizetype> &range) {
            LocalizedText::Matcher matcher(q);
            for (qsizetype i = range.first; i < range.second; ++i)
                found[size_t(i)] = isMatch(matcher, notes.at(i));
        });
        for (qsizetype i = 0; i < n; ++i) {
            if (found[size_t(i)])
                positions.push_back(i);
        }
    }
    if (sortRaw == QLatin1String("title")) {
        const QList<QByteArray> keys = titleSortKeys(notes, positions);
        std::vector<qsizetype> order(positions.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys.at(a) < keys.at(b); });
        std::vector<qsizetype> sorted;
        sorted.reserve(order.size());
        for (qsizetype k : order)
            sorted.push_back(positions[size_t(k)]);
        return sorted;
    }
    if (sortRaw == QLatin1String("lastEdited")) {
        std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
            return notes.at(a).modifiedAt > notes.at(b).modifiedAt;
        });
    }
    return positions;
}

bool SidebarFilter::isBefore(const Note &a, qsizetype aAt, const Note &b, qsizetype bAt, const QString &sortRaw)
{
    if (sortRaw == QLatin1String("title")) {
        const QByteArray keyA = titleSortKey(a), keyB = titleSortKey(b);
        if (keyA != keyB)
            return keyA < keyB;
    } else if (sortRaw == QLatin1String("lastEdited") && a.modifiedAt != b.modifiedAt) {
        return a.modifiedAt > b.modifiedAt;
    }
    return aAt < bAt;
}

QByteArray SidebarFilter::titleSortKey(const Note &note)
{
    const QString title = note.title();
    auto it = m_titleKeys.find(note.id);
    if (it == m_titleKeys.end() || it->title != title)
        it = m_titleKeys.insert(note.id, TitleKey{title, LocalizedText::standardSortKey(title)});
    return it->key;
}

QList<QByteArray> SidebarFilter::titleSortKeys(const QList<Note> &notes, const std::vector<qsizetype> &positions)
{
    // Keys of notes that left the list are dropped once they pile up.
    if (m_titleKeys.size() > 2 * notes.size() + 64)
        m_titleKeys.clear();
    QList<QByteArray> keys;
    keys.reserve(qsizetype(positions.size()));
    for (qsizetype at : positions)
        keys.append(titleSortKey(notes.at(at)));
    return keys;
}
