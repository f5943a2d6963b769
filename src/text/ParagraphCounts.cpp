/*
 * Keeps a table of per-paragraph character and word counts with a running total, fed by count()
 * and countParagraphs(), which split text at U+2029. replace() swaps a range of entries for
 * counted ones. replaceWaiting() swaps in placeholders and returns a generation number. fill()
 * must present that number, with one count per placeholder, to resolve them. Both replace methods
 * clamp their range first, then remove() takes the removed counted entries out of the total.
 */
#include "text/ParagraphCounts.h"

#include "text/TextCounts.h"

#include <QChar>

#include <algorithm>
#include <limits>

namespace {
std::int32_t narrow(qsizetype n)
{
    // Entries hold 32-bit counts, so any larger count saturates at the int32 maximum in the table.
    return std::int32_t(std::min<qsizetype>(n, std::numeric_limits<std::int32_t>::max()));
}
} // namespace

ParagraphCounts::Counts ParagraphCounts::count(QStringView paragraph, bool terminated)
{
    // The line break after a terminated paragraph adds one character, e.g. "ab cd" terminated
    // gives 6 characters.
    return {TextCounts::characters(paragraph) + (terminated ? 1 : 0), TextCounts::words(paragraph)};
}

std::vector<ParagraphCounts::Counts> ParagraphCounts::countParagraphs(QStringView text, bool lastTerminated)
{
    std::vector<Counts> counts;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(QChar(QChar::ParagraphSeparator), start);
        // With no separator left, the rest, possibly empty, is the last paragraph; "a" followed by
        // U+2029 yields two entries, the second empty.
        if (end < 0) {
            counts.push_back(count(text.mid(start), lastTerminated));
            return counts;
        }
        counts.push_back(count(text.mid(start, end - start), true));
        start = end + 1;
    }
}

void ParagraphCounts::remove(int first, int removed)
{
    const auto from = m_entries.begin() + first;
    const auto to = from + removed;
    for (auto it = from; it != to; ++it) {
        // A negative character count marks a waiting entry, which never entered the total, so only
        // the waiting count drops.
        if (it->characters < 0) {
            --m_waiting;
        } else {
            m_total.characters -= it->characters;
            m_total.words -= it->words;
        }
    }
    m_entries.erase(from, to);
}

void ParagraphCounts::replace(int first, int removed, const std::vector<Counts> &added)
{
    first = std::clamp(first, 0, size());
    removed = std::clamp(removed, 0, size() - first);
    remove(first, removed);
    std::vector<Entry> entries;
    entries.reserve(added.size());
    for (const Counts &c : added) {
        entries.push_back({narrow(c.characters), narrow(c.words)});
        m_total.characters += c.characters;
        m_total.words += c.words;
    }
    m_entries.insert(m_entries.begin() + first, entries.begin(), entries.end());
}

quint64 ParagraphCounts::replaceWaiting(int first, int removed, int count)
{
    first = std::clamp(first, 0, size());
    removed = std::clamp(removed, 0, size() - first);
    remove(first, removed);
    count = std::max(0, count);
    std::vector<Entry> entries;
    entries.reserve(size_t(count));
    // Each placeholder keeps its index within the taken text in `words`, which fill() uses to find
    // its counts.
    for (int i = 0; i < count; ++i)
        entries.push_back({-1, i});
    m_entries.insert(m_entries.begin() + first, entries.begin(), entries.end());
    m_waiting += count;
    m_takenSize = count;
    return ++m_generation;
}

bool ParagraphCounts::fill(quint64 generation, const std::vector<Counts> &counts)
{
    // A stale generation or a mismatched size is rejected before anything changes.
    if (generation != m_generation || int(counts.size()) != m_takenSize)
        return false;
    // Every entry still waiting takes the counts at its stored index and adds them to the total.
    for (Entry &e : m_entries) {
        if (e.characters >= 0)
            continue;
        const Counts &c = counts[size_t(e.words)];
        e = {narrow(c.characters), narrow(c.words)};
        m_total.characters += c.characters;
        m_total.words += c.words;
        --m_waiting;
    }
    return true;
}
