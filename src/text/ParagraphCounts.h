#pragma once

#include <QStringView>
#include <QtGlobal>

#include <cstdint>
#include <vector>

// The footer's counts of a text kept paragraph by paragraph, so that an
// edit recounts only the paragraphs it touched.
//
// A paragraph's counts are those of its text plus one character for the
// line break after it, if any. Both ICU iterators always break before and
// after a line break (grapheme rules GB4/GB5, word rules WB3a/WB3b), so the
// sum over the paragraphs equals the counts of the whole text.
//
// Paragraphs may wait for their counts (a long text counted on a worker
// thread): such a paragraph holds its place in the text it was taken from,
// and fill() gives it its counts when they come. An edit meanwhile simply
// replaces the paragraphs it touched, counted or not.
class ParagraphCounts
{
public:
    struct Counts {
        qsizetype characters = 0;
        qsizetype words = 0;
        friend bool operator==(const Counts &, const Counts &) = default;
    };

    // One paragraph's text without its line break; `terminated`: a line
    // break follows it.
    static Counts count(QStringView paragraph, bool terminated);
    // Every paragraph of a text whose paragraphs end in U+2029 (as a text
    // document gives its text), in order; `lastTerminated`: a line break
    // follows the last one too.
    static std::vector<Counts> countParagraphs(QStringView text, bool lastTerminated = false);

    int size() const { return int(m_entries.size()); }
    // Paragraphs [first, first + removed) give way to `added`.
    void replace(int first, int removed, const std::vector<Counts> &added);
    // The same, with `count` paragraphs that wait for their counts: the
    // paragraphs of a text taken now, counted later. Any paragraph still
    // waiting from an earlier text is counted with it, so it must be in
    // that text too: pass the whole table's range then (see waiting()).
    // Returns the number fill() takes.
    quint64 replaceWaiting(int first, int removed, int count);
    // The counts of the text taken by replaceWaiting() `generation`, one
    // per paragraph; false (and nothing changes) when a later text was
    // taken since or the counts do not match it.
    bool fill(quint64 generation, const std::vector<Counts> &counts);

    // Paragraphs that wait for their counts.
    int waiting() const { return m_waiting; }
    // The counts of the whole text; complete when nothing waits.
    Counts total() const { return m_total; }

private:
    // characters < 0: waiting; words is then its place in the text taken.
    struct Entry {
        std::int32_t characters;
        std::int32_t words;
    };
    void remove(int first, int removed);

    std::vector<Entry> m_entries;
    Counts m_total;
    int m_waiting = 0;
    int m_takenSize = 0;
    quint64 m_generation = 0;
};
