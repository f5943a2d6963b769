#include "platform/LocalizedText.h"

#include <QLocale>

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/usearch.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <functional>

namespace {

QByteArray icuLocaleName()
{
    return QLocale().name().toUtf8();
}

UCollator *openCollator(UCollationStrength strength)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open(icuLocaleName().constData(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
    }
    if (collator)
        ucol_setStrength(collator, strength);
    return collator;
}

const UChar *uchars(QStringView text)
{
    // ICU rejects a null pointer even with length 0.
    static const UChar empty = 0;
    return text.isEmpty() ? &empty : reinterpret_cast<const UChar *>(text.utf16());
}

// Containment by ICU string search with a collator of the given strength.
bool searchContains(UCollator *collator, QStringView text, QStringView query)
{
    if (query.isEmpty())
        return false;
    if (text.isEmpty() || !collator)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    UStringSearch *search = usearch_openFromCollator(uchars(query), int32_t(query.size()), uchars(text),
                                                     int32_t(text.size()), collator, nullptr, &status);
    if (U_FAILURE(status) || !search)
        return false;
    const int32_t position = usearch_first(search, &status);
    usearch_close(search);
    return U_SUCCESS(status) && position != USEARCH_DONE;
}

struct CollatorHolder {
    explicit CollatorHolder(UCollationStrength strength, bool numeric = false) : collator(openCollator(strength))
    {
        UErrorCode status = U_ZERO_ERROR;
        if (collator && numeric)
            ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    }
    ~CollatorHolder()
    {
        if (collator)
            ucol_close(collator);
    }
    UCollator *collator;
};

int collate(UCollator *collator, const QString &a, const QString &b)
{
    if (!collator)
        return a.compare(b, Qt::CaseInsensitive);
    switch (ucol_strcoll(collator, uchars(a), int32_t(a.size()), uchars(b), int32_t(b.size()))) {
    case UCOL_LESS: return -1;
    case UCOL_GREATER: return 1;
    default: return 0;
    }
}

} // namespace

// ICU's collator directly rather than QCollator: QCollator falls back to a
// plain code-unit comparison (numeric mode ignored) when the locale is "C",
// which is what a session without LANG gets. ICU opens its root collation
// for such a locale.
int LocalizedText::standardCompare(const QString &a, const QString &b)
{
    thread_local CollatorHolder numeric(UCOL_SECONDARY, true);
    return collate(numeric.collator, a, b);
}

QByteArray LocalizedText::standardSortKey(const QString &text)
{
    thread_local CollatorHolder numeric(UCOL_SECONDARY, true);
    if (!numeric.collator)
        return text.toCaseFolded().toUtf8();
    QByteArray key(qMax(64, int(text.size()) * 4), Qt::Uninitialized);
    int32_t length = ucol_getSortKey(numeric.collator, uchars(text), int32_t(text.size()),
                                     reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = ucol_getSortKey(numeric.collator, uchars(text), int32_t(text.size()),
                                 reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    }
    key.resize(qMax(0, length - 1)); // without the terminating zero byte
    return key;
}

int LocalizedText::caseInsensitiveCompare(const QString &a, const QString &b)
{
    thread_local CollatorHolder secondary(UCOL_SECONDARY);
    return collate(secondary.collator, a, b);
}

bool LocalizedText::standardContains(QStringView text, QStringView query)
{
    thread_local CollatorHolder primary(UCOL_PRIMARY);
    return searchContains(primary.collator, text, query);
}

bool LocalizedText::caseInsensitiveContains(QStringView text, QStringView query)
{
    // Secondary strength: accents count, letter case does not.
    thread_local CollatorHolder secondary(UCOL_SECONDARY);
    return searchContains(secondary.collator, text, query);
}

LocalizedText::PrimaryKeys LocalizedText::primaryKeys(QStringView text)
{
    thread_local CollatorHolder primary(UCOL_PRIMARY);
    PrimaryKeys keys;
    if (text.isEmpty() || !primary.collator)
        return keys;
    UErrorCode status = U_ZERO_ERROR;
    UCollationElements *elements = ucol_openElements(primary.collator, uchars(text), int32_t(text.size()), &status);
    if (U_FAILURE(status) || !elements)
        return keys;
    keys.weights.reserve(text.size());
    keys.checkpoints.reserve(text.size() / PrimaryKeys::checkpointStride + 1);
    for (;;) {
        const int32_t offset = ucol_getOffset(elements);
        const int32_t element = ucol_next(elements, &status);
        if (element == UCOL_NULLORDER || U_FAILURE(status))
            break;
        const int32_t primaryOrder = ucol_primaryOrder(element);
        if (primaryOrder == 0)
            continue;
        if (keys.weights.size() % PrimaryKeys::checkpointStride == 0)
            keys.checkpoints.append(offset);
        keys.weights.append(quint16(primaryOrder));
    }
    ucol_closeElements(elements);
    return keys;
}

LocalizedText::Matcher::Matcher(QStringView query)
    : m_query(query.toString())
{
    if (m_query.isEmpty())
        return;
    m_queryWeights = primaryKeys(m_query).weights;
    m_collator = openCollator(UCOL_PRIMARY);
    if (!m_collator)
        return;
    UErrorCode status = U_ZERO_ERROR;
    static const UChar placeholder = u' ';
    m_search = usearch_openFromCollator(uchars(m_query), int32_t(m_query.size()), &placeholder, 1, m_collator,
                                        nullptr, &status);
    if (U_FAILURE(status))
        m_search = nullptr;
}

LocalizedText::Matcher::~Matcher()
{
    if (m_search)
        usearch_close(m_search);
    if (m_collator)
        ucol_close(m_collator);
}

bool LocalizedText::Matcher::searchFrom(QStringView text, qint32 offset)
{
    if (!m_search || text.isEmpty())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    usearch_setText(m_search, uchars(text), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return false;
    const int32_t position = offset <= 0 ? usearch_first(m_search, &status)
                                         : usearch_following(m_search, offset, &status);
    return U_SUCCESS(status) && position != USEARCH_DONE;
}

bool LocalizedText::Matcher::contains(QStringView text)
{
    return searchFrom(text, 0);
}

qsizetype LocalizedText::Matcher::firstCandidate(const PrimaryKeys &keys) const
{
    const qsizetype m = m_queryWeights.size();
    const qsizetype n = keys.weights.size();
    if (m == 0 || n < m)
        return -1;
    const quint16 *text = keys.weights.constData();
    const quint16 *pattern = m_queryWeights.constData();
    const qsizetype last = n - m; // last possible start
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight starts at a time: compare the first and the last weight of the
    // query at once and only then the middle (a plain linear scan costs
    // several times the ~0.4 ns per character of a case-insensitive QString
    // search, which is what the sidebar is measured against).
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

bool LocalizedText::Matcher::contains(QStringView text, const PrimaryKeys &keys)
{
    if (m_query.isEmpty())
        return false;
    // A query made only of ignorable characters has no primary weights;
    // only the string search can tell.
    if (m_queryWeights.isEmpty())
        return contains(text);
    const qsizetype candidate = firstCandidate(keys);
    if (candidate < 0)
        return false;
    // Every real match starts at or after the first candidate. Start one
    // checkpoint earlier than the candidate's own, so an element expanded
    // from a character that began before its checkpoint is still covered.
    const qsizetype checkpoint = candidate / PrimaryKeys::checkpointStride - 1;
    return searchFrom(text, checkpoint < 0 ? 0 : keys.checkpoints.value(checkpoint, 0));
}
