#include "text/PrimaryWeightTable.h"

#include "text/IcuText.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringDecoder>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char32_t pageCount = 0x110000 >> 8;

bool isConjoiningJamo(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
}

bool isHangulSyllable(char32_t c)
{
    return c >= 0xAC00 && c <= 0xD7A3;
}

// UTF-16 text, read by code point the way ICU reads it (an unpaired
// surrogate is a code point of its own).
struct Utf16Reader {
    using Pos = qsizetype;
    const char16_t *s;
    qsizetype n;
    qsizetype i = 0;

    bool next(char32_t &c, Pos &at)
    {
        if (i >= n)
            return false;
        at = i;
        const char16_t u = s[i++];
        if (QChar::isHighSurrogate(u) && i < n && QChar::isLowSurrogate(s[i]))
            c = QChar::surrogateToUcs4(u, s[i++]);
        else
            c = u;
        return true;
    }
    Pos end() const { return n; }
    // The next character and its length in code units (0: none, or an
    // unpaired surrogate, left to next()); skipChar() passes it.
    int peekChar(char32_t &c) const
    {
        if (i >= n)
            return 0;
        const char16_t unit = s[i];
        if (!QChar::isSurrogate(unit)) {
            c = unit;
            return 1;
        }
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            c = QChar::surrogateToUcs4(unit, s[i + 1]);
            return 2;
        }
        return 0;
    }
    void skipChar(int length, char32_t) { i += length; }
    Pos here() const { return i; }
    static qsizetype utf16(Pos p) { return p; }
    // For runs of ASCII: the code unit index of a position, a move past
    // ASCII to index j, and the position of index j at UTF-16 offset k.
    static qsizetype unitIndex(Pos p) { return p; }
    void advanceTo(qsizetype j) { i = j; }
    static Pos posAt(qsizetype j, qsizetype) { return j; }
    QStringView segment(Pos from, Pos to) const { return QStringView(s + from, to - from); }
};

// UTF-8 text. Anything but well-formed UTF-8 of scalar values other than
// the two noncharacters U+FFFE and U+FFFF stops the reading and sets
// `invalid`: the caller then decodes the text as a whole instead.
struct Utf8Reader {
    struct Pos {
        qsizetype byte = 0;
        qsizetype utf16 = 0;
    };
    Utf8Reader(QByteArrayView text) : s(reinterpret_cast<const uchar *>(text.data())), n(text.size()) { }
    const uchar *s;
    qsizetype n;
    qsizetype i = 0;
    qsizetype u = 0;
    bool invalid = false;
    QString buffer;

    // The length in bytes of the well-formed character at byte j, and the
    // character; 0 when there is none there.
    int decode(qsizetype j, char32_t &c) const
    {
        if (j >= n)
            return 0;
        const uchar b = s[j];
        if (b < 0x80) {
            c = b;
            return 1;
        }
        int more;
        char32_t least;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            c = b & 0x1F;
            least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            c = b & 0x0F;
            least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            c = b & 0x07;
            least = 0x10000;
        } else {
            return 0;
        }
        if (j + more >= n)
            return 0;
        for (int k = 1; k <= more; ++k) {
            const uchar t = s[j + k];
            if ((t & 0xC0) != 0x80)
                return 0;
            c = (c << 6) | (t & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
            return 0;
        return more + 1;
    }
    bool next(char32_t &c, Pos &at)
    {
        if (i >= n)
            return false;
        at = {i, u};
        const int length = decode(i, c);
        if (!length)
            return fail();
        skipChar(length, c);
        return true;
    }
    int peekChar(char32_t &c) const { return decode(i, c); }
    void skipChar(int length, char32_t c)
    {
        i += length;
        u += c > 0xFFFF ? 2 : 1;
    }
    bool fail()
    {
        invalid = true;
        i = n;
        return false;
    }
    Pos end() const { return {n, u}; }
    Pos here() const { return {i, u}; }
    static qsizetype utf16(Pos p) { return p.utf16; }
    static qsizetype unitIndex(Pos p) { return p.byte; }
    void advanceTo(qsizetype j)
    {
        u += j - i;
        i = j;
    }
    static Pos posAt(qsizetype j, qsizetype k) { return {j, k}; }
    QStringView segment(Pos from, Pos to)
    {
        // Valid UTF-8 here; a U+FEFF that begins the segment stays.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        buffer = decoder.decode(QByteArrayView(s + from.byte, to.byte - from.byte));
        return buffer;
    }
};

// Collects the weights of a text and looks for a pattern in them, a block
// at a time, so that a long text needs no buffer of its own size and a
// match near the start ends the scan early.
struct FindSink {
    static constexpr qsizetype back = 8; // weights kept before a candidate
    static constexpr qsizetype block = 512;
    const quint16 *pattern;
    qsizetype m;
    quint16 *weights; // room for capacity(m) weights and offsets
    qint32 *offsets;
    qsizetype length = 0;
    bool dropped = false;
    qsizetype start = -1;

    static constexpr bool direct = true; // the scan may write into the buffer
    static qsizetype capacity(qsizetype m) { return block + m + back; }
    // The first looks come early, then less and less often: a match near
    // the start of a note spares making the rest of its weights.
    qsizetype stretch = 32;
    qsizetype limit() const { return stretch + m + back; }

    bool operator()(const quint16 *w, int count, qsizetype offset)
    {
        // A segment's weights may outnumber the whole buffer.
        for (int k = 0; k < count; ++k) {
            if (length == limit() && search())
                return false;
            weights[length] = w[k];
            offsets[length] = qint32(offset);
            ++length;
        }
        return true;
    }
    // True when found; otherwise only the tail that a later match may
    // still need is kept.
    bool search()
    {
        const qsizetype k = PrimaryWeightTable::find(weights, length, pattern, m);
        if (k >= 0) {
            start = k >= back ? offsets[k - back] : (dropped ? offsets[0] : 0);
            return true;
        }
        const qsizetype keep = std::min(length, m - 1 + back);
        std::memmove(weights, weights + length - keep, size_t(keep) * sizeof(quint16));
        std::memmove(offsets, offsets + length - keep, size_t(keep) * sizeof(qint32));
        length = keep;
        dropped = true;
        stretch = std::min(block, stretch * 4);
        return false;
    }
};

struct CollectSink {
    static constexpr bool direct = false;
    QVector<quint16> &weights;
    bool operator()(const quint16 *w, int count, qsizetype)
    {
        for (int k = 0; k < count; ++k)
            weights.append(w[k]);
        return true;
    }
};

} // namespace

bool PrimaryWeightTable::Filter::keeps(int32_t element) const
{
    // As the string search's processing of elements at primary strength:
    // an element without a primary weight is ignored, and so is, when
    // variable elements are shifted, one below the variable top.
    if (ucol_primaryOrder(element) == 0)
        return false;
    return !(shifted && variableTop > uint32_t(element));
}

PrimaryWeightTable::Filter PrimaryWeightTable::filterOf(const UCollator *collator)
{
    Filter filter;
    if (!collator)
        return filter;
    UErrorCode status = U_ZERO_ERROR;
    filter.shifted = ucol_getAttribute(collator, UCOL_ALTERNATE_HANDLING, &status) == UCOL_SHIFTED;
    status = U_ZERO_ERROR;
    filter.variableTop = ucol_getVariableTop(collator, &status);
    if (U_FAILURE(status))
        filter.variableTop = 0;
    return filter;
}

void PrimaryWeightTable::appendElementWeights(UCollationElements *elements, const Filter &filter, QStringView text,
                                              QVector<quint16> &weights)
{
    if (!elements || text.isEmpty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    ucol_setText(elements, IcuText::uchars(text), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return;
    for (;;) {
        const int32_t element = ucol_next(elements, &status);
        if (element == UCOL_NULLORDER || U_FAILURE(status))
            break;
        if (filter.keeps(element))
            weights.append(quint16(ucol_primaryOrder(element)));
    }
}

std::shared_ptr<const PrimaryWeightTable> PrimaryWeightTable::forLocale(const QByteArray &locale)
{
    static std::mutex lock;
    static std::map<QByteArray, std::shared_ptr<const PrimaryWeightTable>> tables;
    const std::lock_guard<std::mutex> guard(lock);
    auto it = tables.find(locale);
    if (it == tables.end())
        it = tables.emplace(locale, std::shared_ptr<const PrimaryWeightTable>(new PrimaryWeightTable(locale))).first;
    return it->second;
}

PrimaryWeightTable::PrimaryWeightTable(const QByteArray &locale)
    : m_locale(locale), m_pages(new std::atomic<const Page *>[pageCount])
{
    for (char32_t p = 0; p < pageCount; ++p)
        m_pages[p].store(nullptr, std::memory_order_relaxed);

    m_collator = IcuText::openCollator(locale, UCOL_PRIMARY);
    if (m_collator) {
        static const UChar placeholder = u' ';
        UErrorCode status = U_ZERO_ERROR;
        m_elements = ucol_openElements(m_collator, &placeholder, 1, &status);
        if (U_FAILURE(status))
            m_elements = nullptr;
        m_filter = filterOf(m_collator);

        // Every string of a contraction or a prefix rule: each character but
        // the first may join what precedes it, and what follows each
        // character but the last may join it.
        USet *strings = uset_openEmpty();
        status = U_ZERO_ERROR;
        ucol_getContractionsAndExpansions(m_collator, strings, nullptr, true, &status);
        const int32_t items = uset_getItemCount(strings);
        std::vector<UChar> buffer(64);
        for (int32_t item = 0; item < items; ++item) {
            UChar32 from, to;
            status = U_ZERO_ERROR;
            int32_t length = uset_getItem(strings, item, &from, &to, buffer.data(), int32_t(buffer.size()), &status);
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                buffer.resize(size_t(length) + 1);
                status = U_ZERO_ERROR;
                length = uset_getItem(strings, item, &from, &to, buffer.data(), int32_t(buffer.size()), &status);
            }
            if (U_FAILURE(status) || length <= 0)
                continue; // a range of single code points, not a string
            int32_t k = 0;
            bool first = true;
            while (k < length) {
                UChar32 c;
                U16_NEXT(buffer.data(), k, length, c);
                uint8_t &flags = m_contextFlags[char32_t(c)];
                if (!first)
                    flags |= Joins;
                if (k < length)
                    flags |= Reaches;
                first = false;
                if (isConjoiningJamo(char32_t(c)) || isHangulSyllable(char32_t(c)))
                    m_hangulInContext = true;
            }
        }
        uset_close(strings);
    }

    for (char32_t c = 0; c < 0x80; ++c)
        makeEntry(c, m_ascii[c], m_asciiExtra);
    for (char32_t c = 0; c < 0x80; ++c)
        if (m_ascii[c].count > 3)
            m_ascii[c].weights = m_asciiExtra.data() + m_ascii[c].inlineWeights[0];
    m_asciiSimple = true;
    for (char32_t c = 0; c < 0x80; ++c) {
        m_asciiWeight[c] = m_ascii[c].flags & (Joins | Attaches) ? -1 : m_ascii[c].count ? m_ascii[c].weights[0] : 0;
        m_asciiPlain[c] = m_asciiWeight[c] > 0;
        m_asciiSimple = m_asciiSimple && m_ascii[c].count <= 1;
    }
}

PrimaryWeightTable::~PrimaryWeightTable()
{
    if (m_elements)
        ucol_closeElements(m_elements);
    if (m_collator)
        ucol_close(m_collator);
}

void PrimaryWeightTable::makeEntry(char32_t c, Entry &entry, std::vector<quint16> &extra) const
{
    uint8_t flags = m_contextFlags.value(c, 0);
    // Combining marks reorder and take part in discontiguous contractions;
    // a character that ends in one may be reordered with a following mark.
    if (u_getIntPropertyValue(UChar32(c), UCHAR_LEAD_CANONICAL_COMBINING_CLASS) != 0)
        flags |= Attaches | Joins | Reaches;
    if (u_getIntPropertyValue(UChar32(c), UCHAR_TRAIL_CANONICAL_COMBINING_CLASS) != 0)
        flags |= Reaches;
    if (c >= 0xD800 && c <= 0xDFFF)
        flags |= Attaches | Joins | Reaches;
    if (m_hangulInContext && (isHangulSyllable(c) || isConjoiningJamo(c)))
        flags |= Joins | Reaches;
    entry.flags = flags;

    QVector<quint16> weights;
    char16_t units[2];
    qsizetype length = 1;
    if (c > 0xFFFF) {
        units[0] = QChar::highSurrogate(c);
        units[1] = QChar::lowSurrogate(c);
        length = 2;
    } else {
        units[0] = char16_t(c);
    }
    appendElementWeights(m_elements, m_filter, QStringView(units, length), weights);
    entry.count = uint8_t(std::min<qsizetype>(weights.size(), 255));
    if (weights.size() > 255) // never seen; such a character is left to ICU
        entry.flags |= Attaches | Joins | Reaches;
    if (entry.count <= 3) {
        std::copy(weights.constBegin(), weights.constBegin() + entry.count, entry.inlineWeights);
        entry.weights = entry.inlineWeights;
    } else {
        // Pointed at once the owner's extra weights stop growing.
        entry.inlineWeights[0] = quint16(extra.size());
        extra.insert(extra.end(), weights.constBegin(), weights.constBegin() + entry.count);
        entry.weights = nullptr;
    }
}

const PrimaryWeightTable::Page *PrimaryWeightTable::fill(char32_t page) const
{
    const std::lock_guard<std::mutex> guard(m_fillLock);
    if (const Page *done = m_pages[page].load(std::memory_order_acquire))
        return done;
    auto made = std::make_unique<Page>();
    for (char32_t k = 0; k < 256; ++k)
        makeEntry((page << 8) | k, made->entries[k], made->extra);
    for (Entry &e : made->entries)
        if (e.count > 3)
            e.weights = made->extra.data() + e.inlineWeights[0];
    const Page *result = made.get();
    m_filled.push_back(std::move(made));
    m_pages[page].store(result, std::memory_order_release);
    return result;
}

template <class Reader, class Sink>
bool PrimaryWeightTable::scan(Reader &reader, UCollationElements *elements, Sink &sink) const
{
    typename Reader::Pos start{}, at{};
    char32_t c;
    if (!reader.next(c, start))
        return true;
    thread_local QVector<quint16> segmentWeights;
    const Entry *current = &entry(c); // the last character read, which began at `start` if alone
    bool alone = true;
    for (;;) {
        while (alone) {
            // Runs of ASCII, the most common text of all: while the next
            // character is ASCII that never joins what precedes it, the
            // current one is a segment of its own, and its one weight (or
            // none) goes straight to the sink. In a run, code units, bytes
            // and UTF-16 offsets advance together.
            if (m_asciiSimple && current >= m_ascii && current < m_ascii + 128) {
                const auto *text = reader.s;
                const qsizetype n = reader.n;
                const qsizetype shift = Reader::utf16(start) - reader.unitIndex(start);
                qsizetype i = reader.i;
                qsizetype at = reader.unitIndex(start);
                quint16 weight = current->count ? current->weights[0] : 0;
                qint32 next;
                if constexpr (Sink::direct) {
                    // Written straight into the sink's buffer, a stretch as
                    // long as its room at a time.
                    for (;;) {
                        if (sink.length == sink.limit() && sink.search())
                            return false;
                        quint16 *weights = sink.weights + sink.length;
                        qint32 *offsets = sink.offsets + sink.length;
                        const qsizetype room = sink.limit() - sink.length;
                        qsizetype k = 0;
                        // Blocks of 16 characters that are all ASCII with a
                        // weight and join nothing: no test per character.
                        while (room - k >= 16 && n - i >= 16) {
                            bool plain = true;
                            for (int j = 0; j < 16; ++j)
                                plain &= (text[i + j] < 0x80) & m_asciiPlain[text[i + j] & 0x7F];
                            if (!plain)
                                break;
                            weights[k] = weight;
                            offsets[k] = qint32(at + shift);
                            k += weight != 0;
                            for (int j = 0; j < 15; ++j) {
                                weights[k + j] = quint16(m_asciiWeight[text[i + j]]);
                                offsets[k + j] = qint32(i + j + shift);
                            }
                            k += 15;
                            weight = quint16(m_asciiWeight[text[i + 15]]);
                            at = i + 15;
                            i += 16;
                        }
                        while (k < room && i < n && text[i] < 0x80 && (next = m_asciiWeight[text[i]]) >= 0) {
                            weights[k] = weight;
                            offsets[k] = qint32(at + shift);
                            k += weight != 0;
                            weight = quint16(next);
                            at = i++;
                        }
                        sink.length += k;
                        if (k < room)
                            break;
                    }
                } else {
                    while (i < n && text[i] < 0x80 && (next = m_asciiWeight[text[i]]) >= 0) {
                        if (weight && !sink(&weight, 1, at + shift))
                            return false;
                        weight = quint16(next);
                        at = i++;
                    }
                }
                reader.advanceTo(i);
                start = reader.posAt(at, at + shift);
                current = &m_ascii[text[at]];
            }
            // Other characters, each a segment of its own, without the
            // reader's bookkeeping.
            bool backToAscii = false;
            char32_t next;
            for (int length = reader.peekChar(next); length; length = reader.peekChar(next)) {
                const Entry *following = &entry(next);
                if (!splits(*current, *following))
                    break;
                if (current->count && !sink(current->weights, current->count, Reader::utf16(start)))
                    return false;
                start = reader.here();
                current = following;
                reader.skipChar(length, next);
                if (next < 0x80 && m_asciiSimple && m_asciiWeight[next] >= 0) {
                    backToAscii = true;
                    break;
                }
            }
            if (!backToAscii)
                break;
        }
        const bool more = reader.next(c, at);
        const Entry *following = more ? &entry(c) : nullptr;
        if (more && !splits(*current, *following)) {
            alone = false;
            current = following;
            continue;
        }
        if (!more)
            at = reader.end();
        if (alone) {
            if (current->count && !sink(current->weights, current->count, Reader::utf16(start)))
                return false;
        } else {
            segmentWeights.clear();
            appendElementWeights(elements, m_filter, reader.segment(start, at), segmentWeights);
            if (!segmentWeights.isEmpty()
                && !sink(segmentWeights.constData(), int(segmentWeights.size()), Reader::utf16(start)))
                return false;
        }
        if (!more)
            return true;
        start = at;
        current = following;
        alone = true;
    }
}

QVector<quint16> PrimaryWeightTable::weights(QStringView text, UCollationElements *elements) const
{
    QVector<quint16> result;
    Utf16Reader reader{text.utf16(), text.size()};
    CollectSink sink{result};
    scan(reader, elements, sink);
    return result;
}

bool PrimaryWeightTable::weights(QByteArrayView utf8, UCollationElements *elements, QVector<quint16> *out) const
{
    out->clear();
    Utf8Reader reader(utf8);
    CollectSink sink{*out};
    scan(reader, elements, sink);
    return !reader.invalid;
}

namespace {
// One thread's buffers for FindSink.
struct ScanBuffers {
    std::vector<quint16> weights;
    std::vector<qint32> offsets;
    FindSink sink(const QVector<quint16> &pattern)
    {
        const size_t needed = size_t(FindSink::capacity(pattern.size()));
        if (weights.size() < needed) {
            weights.resize(needed);
            offsets.resize(needed);
        }
        return FindSink{pattern.constData(), pattern.size(), weights.data(), offsets.data()};
    }
};
thread_local ScanBuffers scanBuffers;
} // namespace

qsizetype PrimaryWeightTable::findStart(QStringView text, const QVector<quint16> &pattern,
                                        UCollationElements *elements) const
{
    if (pattern.isEmpty())
        return -1;
    Utf16Reader reader{text.utf16(), text.size()};
    FindSink sink = scanBuffers.sink(pattern);
    if (scan(reader, elements, sink))
        sink.search();
    return sink.start;
}

qsizetype PrimaryWeightTable::findStart(QByteArrayView utf8, const QVector<quint16> &pattern,
                                        UCollationElements *elements) const
{
    if (pattern.isEmpty())
        return -1;
    Utf8Reader reader(utf8);
    FindSink sink = scanBuffers.sink(pattern);
    if (scan(reader, elements, sink) && !reader.invalid)
        sink.search();
    return reader.invalid ? -2 : sink.start;
}

qsizetype PrimaryWeightTable::find(const quint16 *text, qsizetype n, const quint16 *pattern, qsizetype m)
{
    if (m == 0 || n < m)
        return -1;
    const qsizetype last = n - m; // last possible start
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight starts at a time: compare the first and the last weight of the
    // pattern at once and only then the middle.
    const __m128i first = _mm_set1_epi16(short(pattern[0]));
    const __m128i lastWeight = _mm_set1_epi16(short(pattern[m - 1]));
    for (; i + 8 <= last + 1; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i + m - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, lastWeight))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            const qsizetype start = i + bit / 2;
            if (m <= 2 || std::memcmp(text + start + 1, pattern + 1, size_t(m - 2) * sizeof(quint16)) == 0)
                return start;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i <= last; ++i) {
        if (text[i] == pattern[0] && std::memcmp(text + i, pattern, size_t(m) * sizeof(quint16)) == 0)
            return i;
    }
    return -1;
}
