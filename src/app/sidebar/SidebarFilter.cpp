#include "app/sidebar/SidebarFilter.h"

#include "text/NoteText.h"
#include "text/LocalizedText.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <thread>

namespace {
// The text as it is held: UTF-8 is decoded only when its weights hold the
// query's.
bool contains(LocalizedText::Matcher &matcher, const NoteContent &content)
{
    if (content.isUtf8())
        return matcher.contains(QByteArrayView(content.toUtf8()));
    return matcher.contains(QStringView(content.toString()));
}

// Stable: newest modifiedAt first, equal times keep their order.
void sortByLastEdited(const QList<Note> &notes, std::vector<qsizetype> &positions)
{
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        return notes.at(a).modifiedAt > notes.at(b).modifiedAt;
    });
}

QList<Note> inOrder(const QList<Note> &notes, const std::vector<qsizetype> &order)
{
    QList<Note> sorted;
    sorted.reserve(qsizetype(order.size()));
    for (qsizetype i : order)
        sorted.append(notes.at(i));
    return sorted;
}
} // namespace

QString SidebarFilter::query(const QString &search)
{
    return NoteText::trimmed(search, NoteText::isSpace);
}

bool SidebarFilter::canReorder(const QString &search, const QString &sortRaw)
{
    if (sortRaw == QLatin1String("lastEdited") || sortRaw == QLatin1String("title"))
        return false;
    return search.isEmpty();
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

namespace {
// Runs fn(k) for k in [0, count), over several threads when there is much
// to do (the ICU helpers keep one collator per thread).
void forEachParallel(size_t count, const std::function<void(size_t)> &fn)
{
    const unsigned threads = count < 256 ? 1u : std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    if (threads == 1) {
        for (size_t k = 0; k < count; ++k)
            fn(k);
        return;
    }
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (size_t k = t; k < count; k += threads)
                fn(k);
        });
    }
    for (std::thread &w : workers)
        w.join();
}
} // namespace

QVector<const QByteArray *> SidebarFilter::titleSortKeys(const QList<Note> &notes,
                                                         const std::vector<qsizetype> &positions)
{
    // Entries of notes that left the list are dropped once they pile up.
    if (m_entries.size() > 2 * notes.size() + 64) {
        QHash<QUuid, Entry> kept;
        for (const Note &note : notes) {
            auto it = m_entries.find(note.id);
            if (it != m_entries.end())
                kept.insert(note.id, std::move(*it));
        }
        m_entries = std::move(kept);
    }

    QVector<const QByteArray *> list(notes.size(), nullptr);
    std::vector<qsizetype> missing;
    for (qsizetype i : positions) {
        const Note &note = notes.at(i);
        const auto it = m_entries.find(note.id);
        if (it != m_entries.end() && it->content.sharesBufferWith(note.content))
            list[i] = &it->titleSortKey;
        else
            missing.push_back(i);
    }
    if (missing.empty() && m_strays.empty())
        return list;

    // A first sort of a large folder reads every note's title.
    std::vector<QByteArray> made(missing.size());
    forEachParallel(missing.size(), [&](size_t k) {
        made[k] = LocalizedText::standardSortKey(notes.at(missing[k]).title());
    });
    for (size_t k = 0; k < missing.size(); ++k)
        m_entries.insert(notes.at(missing[k]).id, Entry{notes.at(missing[k]).content, std::move(made[k])});
    // Inserting may have moved entries: look every note up again. Should two
    // notes share an identifier, a copy whose text differs from the kept
    // entry gets an entry of its own for this call.
    m_strays.clear();
    for (qsizetype i : positions) {
        Entry *e = &*m_entries.find(notes.at(i).id);
        if (!e->content.sharesBufferWith(notes.at(i).content)) {
            m_strays.push_back(Entry{notes.at(i).content, LocalizedText::standardSortKey(notes.at(i).title())});
            e = &m_strays.back();
        }
        list[i] = &e->titleSortKey;
    }
    return list;
}

QList<Note> SidebarFilter::visibleNotes(const QList<Note> &notes, const QString &search, const QString &sortRaw)
{
    if (query(search).isEmpty() && sortRaw != QLatin1String("title") && sortRaw != QLatin1String("lastEdited"))
        return notes; // shared, not copied
    return inOrder(notes, visiblePositions(notes, search, sortRaw));
}

std::vector<qsizetype> SidebarFilter::visiblePositions(const QList<Note> &notes, const QString &search,
                                                       const QString &sortRaw)
{
    const QString q = query(search);
    m_found = {};
    std::vector<qsizetype> matches;
    if (q.isEmpty()) {
        matches.resize(size_t(notes.size()));
        std::iota(matches.begin(), matches.end(), 0);
        return inSortOrder(notes, std::move(matches), sortRaw);
    }
    // Each note's test is independent: large lists are split over a few
    // threads, each with its own matcher.
    std::vector<char> found(size_t(notes.size()), 0);
    auto testRange = [&](qsizetype from, qsizetype to) {
        LocalizedText::Matcher matcher(q);
        for (qsizetype i = from; i < to; ++i)
            found[size_t(i)] = isMatch(matcher, notes.at(i));
    };
    const qsizetype n = notes.size();
    const unsigned threads = n < 1000 ? 1u : std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    if (threads == 1) {
        testRange(0, n);
    } else {
        std::vector<std::thread> workers;
        for (unsigned t = 1; t < threads; ++t)
            workers.emplace_back(testRange, n * t / threads, n * (t + 1) / threads);
        testRange(0, n / threads);
        for (std::thread &w : workers)
            w.join();
    }
    m_found = {q, QLocale().name(), std::move(found)};
    return inSortOrder(notes, positionsFound(), sortRaw);
}

std::vector<qsizetype> SidebarFilter::visiblePositionsAfterEdits(const QList<Note> &notes, const QString &search,
                                                                 const QString &sortRaw, const QSet<QUuid> &edited)
{
    const QString q = query(search);
    if (q.isEmpty() || q != m_found.query || QLocale().name() != m_found.locale
        || m_found.flags.size() != size_t(notes.size()) || edited.size() > 16)
        return visiblePositions(notes, search, sortRaw);
    // Only the edited notes are searched again; every other note is where it
    // was and holds what it held.
    LocalizedText::Matcher matcher(q);
    qsizetype left = edited.size();
    for (qsizetype i = 0; i < notes.size() && left > 0; ++i) {
        if (edited.contains(notes.at(i).id)) {
            m_found.flags[size_t(i)] = isMatch(matcher, notes.at(i));
            --left;
        }
    }
    return inSortOrder(notes, positionsFound(), sortRaw);
}

bool SidebarFilter::isMatch(LocalizedText::Matcher &matcher, const Note &note)
{
    // Either match lists the note: the text is tested first, so that the
    // title is made only for notes whose text misses.
    return contains(matcher, note.content) || matcher.contains(note.title());
}

std::vector<qsizetype> SidebarFilter::positionsFound() const
{
    const std::vector<char> &found = m_found.flags;
    std::vector<qsizetype> positions;
    positions.reserve(size_t(std::count(found.cbegin(), found.cend(), 1)));
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i])
            positions.push_back(qsizetype(i));
    }
    return positions;
}

std::vector<qsizetype> SidebarFilter::inSortOrder(const QList<Note> &notes, std::vector<qsizetype> positions,
                                                  const QString &sortRaw)
{
    if (sortRaw == QLatin1String("title")) {
        const QVector<const QByteArray *> keys = titleSortKeys(notes, positions);
        std::stable_sort(positions.begin(), positions.end(),
                         [&](qsizetype a, qsizetype b) { return *keys.at(a) < *keys.at(b); });
    } else if (sortRaw == QLatin1String("lastEdited")) {
        sortByLastEdited(notes, positions);
    }
    return positions;
}

QList<Note> SidebarFilter::sortedByLastEdited(const QList<Note> &notes)
{
    std::vector<qsizetype> order(notes.size());
    std::iota(order.begin(), order.end(), 0);
    sortByLastEdited(notes, order);
    return inOrder(notes, order);
}

QList<Note> SidebarFilter::sortedByTitle(const QList<Note> &notes)
{
    std::vector<QByteArray> made;
    made.reserve(size_t(notes.size()));
    QVector<const QByteArray *> keys;
    for (const Note &note : notes)
        made.push_back(LocalizedText::standardSortKey(note.title()));
    for (const QByteArray &key : made)
        keys.append(&key);
    return sortedByTitle(notes, keys);
}

QList<Note> SidebarFilter::sortedByTitle(const QList<Note> &notes, const QVector<const QByteArray *> &keys)
{
    std::vector<qsizetype> order(notes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return *keys.at(a) < *keys.at(b);
    });
    return inOrder(notes, order);
}
