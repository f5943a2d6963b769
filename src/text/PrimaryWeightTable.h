#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QStringView>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct UCollator;
struct UCollationElements;

// The primary collation weights of text, as ICU's string search compares
// them at primary strength, made on the fly from a table per code point
// instead of by ICU's element iteration (~35 ns a character).
//
// The weights of a text are the 16-bit primary halves of its collation
// elements, in order, without those that the search ignores: primary 0, and
// with "alternate shifted" (Thai, for one) the variable ones (spaces and
// punctuation) as well.
//
// Most characters collate the same wherever they stand; their weights come
// from the table, made once per code point by ICU itself. A character takes
// part in its neighbours' collation when it is in a contraction or a prefix
// rule of the locale ("aa" in Danish, "ch" in Czech, "ー" after kana in
// Japanese), or is a combining mark (reordering, discontiguous contractions).
// Text is cut into segments at every boundary where neither side can reach
// over it: a lone character's weights come from the table, any longer
// segment is given to ICU's element iteration as a text of its own. ICU
// reads nothing across such a boundary, so the weights equal those of the
// whole text.
//
// The table is filled in pages of 256 code points as text needs them, and
// may be read by several threads at once.
class PrimaryWeightTable
{
public:
    // The table of the primary-strength collator of a locale (ICU locale
    // name), shared by every caller of that locale.
    static std::shared_ptr<const PrimaryWeightTable> forLocale(const QByteArray &locale);
    ~PrimaryWeightTable();
    PrimaryWeightTable(const PrimaryWeightTable &) = delete;
    PrimaryWeightTable &operator=(const PrimaryWeightTable &) = delete;

    // Whether ICU's string search with this collator ignores an element.
    // `primary` is the element's primary half.
    struct Filter {
        bool shifted = false;
        uint32_t variableTop = 0;
        bool keeps(int32_t element) const;
    };
    static Filter filterOf(const UCollator *collator);
    // The kept weights of text by ICU's element iteration of the whole text;
    // `elements` is an iterator of the table's collator (any text).
    static void appendElementWeights(UCollationElements *elements, const Filter &filter, QStringView text,
                                     QVector<quint16> &weights);

    // The weights of a text made segment by segment. `elements`: an element
    // iterator of a collator opened for the same locale, used for segments
    // (one per thread). Invalid UTF-8 gives false.
    QVector<quint16> weights(QStringView text, UCollationElements *elements) const;
    bool weights(QByteArrayView utf8, UCollationElements *elements, QVector<quint16> *out) const;

    // Where the pattern's weights first occur in the text's: the UTF-16
    // offset of a character at least a few weights before that place (every
    // match of a search whose weights are the pattern starts at or after it),
    // or -1 when they do not occur. The pattern must not be empty. For UTF-8,
    // the offset counts UTF-16 code units of the decoded text (a U+FEFF at
    // the start counts as a character), and invalid UTF-8 gives -2.
    qsizetype findStart(QStringView text, const QVector<quint16> &pattern, UCollationElements *elements) const;
    qsizetype findStart(QByteArrayView utf8, const QVector<quint16> &pattern, UCollationElements *elements) const;

    // The first place the pattern occurs in text, or -1.
    static qsizetype find(const quint16 *text, qsizetype n, const quint16 *pattern, qsizetype m);

    const Filter &filter() const { return m_filter; }

private:
    explicit PrimaryWeightTable(const QByteArray &locale);

    // Context flags of a code point.
    enum : uint8_t {
        Joins = 1,    // may take part in the collation of what precedes it
        Reaches = 2,  // what follows may take part in its collation
        Attaches = 4, // a combining mark: never stands apart from what precedes it
    };
    struct Entry {
        const quint16 *weights;
        uint8_t count;
        uint8_t flags;
        quint16 inlineWeights[3];
    };
    struct Page {
        Entry entries[256];
        std::vector<quint16> extra; // weights of entries with more than 3
    };
    static bool splits(const Entry &before, const Entry &after)
    {
        return !(after.flags & Attaches) && !((before.flags & Reaches) && (after.flags & Joins));
    }
    const Entry &entry(char32_t c) const
    {
        if (c < 0x80)
            return m_ascii[c];
        const Page *page = m_pages[c >> 8].load(std::memory_order_acquire);
        if (!page)
            page = fill(c >> 8);
        return page->entries[c & 0xFF];
    }
    const Page *fill(char32_t page) const;
    void makeEntry(char32_t c, Entry &entry, std::vector<quint16> &extra) const;

    template <class Reader, class Sink>
    bool scan(Reader &reader, UCollationElements *elements, Sink &sink) const;

    QByteArray m_locale;
    UCollator *m_collator = nullptr; // used under m_fillLock
    UCollationElements *m_elements = nullptr;
    Filter m_filter;
    QHash<char32_t, uint8_t> m_contextFlags; // from contractions and prefix rules
    bool m_hangulInContext = false;
    Entry m_ascii[128];
    // Every ASCII character has one weight or none; that weight (0: none),
    // or -1 for a character that may join what precedes it.
    bool m_asciiSimple = false;
    qint32 m_asciiWeight[128];
    bool m_asciiPlain[128]; // with a weight, and joining nothing
    std::vector<quint16> m_asciiExtra;
    // Searches on several threads read pages while one fills another: pages
    // are published through atomic pointers, filled under the lock.
    mutable std::mutex m_fillLock;
    mutable std::unique_ptr<std::atomic<const Page *>[]> m_pages;
    mutable std::vector<std::unique_ptr<Page>> m_filled; // owns the pages
};
