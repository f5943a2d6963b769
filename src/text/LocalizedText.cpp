/*
 * Compares and searches user text through ICU collators in the current QLocale. Each static
 * function keeps one CollatorHolder per thread, which reopens its collator when the locale name
 * changes. A Matcher instead opens its own primary-strength collator, element iterator, weight
 * table and string search once for its query. Its contains() asks the table where the query's
 * primary weights first occur, skips any text where they do not, and lets the string search decide
 * from that offset; the UTF-8 overload decodes only texts that pass this check.
 */
#include "text/LocalizedText.h"

#include "text/IcuText.h"
#include "text/PrimaryWeightTable.h"

#include <QLocale>
#include <QStringDecoder>

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/usearch.h>

#include <algorithm>
#include <cstring>
#include <vector>


namespace {

QByteArray icuLocaleName()
{
    return QLocale().name().toUtf8();
}

// Containment by ICU string search with a collator of the given strength.
bool searchContains(UCollator *collator, QStringView text, QStringView query)
{
    // An empty query is never contained, not even in an empty text.
    if (query.isEmpty())
        return false;
    if (text.isEmpty() || !collator)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    UStringSearch *search = usearch_openFromCollator(IcuText::uchars(query), int32_t(query.size()), IcuText::uchars(text),
                                                     int32_t(text.size()), collator, nullptr, &status);
    if (U_FAILURE(status) || !search)
        return false;
    const int32_t position = usearch_first(search, &status);
    usearch_close(search);
    return U_SUCCESS(status) && position != USEARCH_DONE;
}

// One thread's collator of one kind, opened again when the locale changes
// (QLocale::setDefault), so that every search and comparison follows the
// current locale as a fresh Matcher does.
struct CollatorHolder {
    explicit CollatorHolder(UCollationStrength strength, bool numeric = false) : strength(strength), numeric(numeric)
    {
    }
    ~CollatorHolder()
    {
        if (collator)
            ucol_close(collator);
    }
    UCollator *get()
    {
        // The locale name is read on every call, so a QLocale::setDefault takes effect in each
        // thread at its next comparison or search.
        const QByteArray name = icuLocaleName();
        if (opened && name == locale)
            return collator;
        if (collator)
            ucol_close(collator);
        locale = name;
        // opened stays true even when the open fails, so a locale without any collator is tried
        // once rather than on every call, until the locale name changes.
        opened = true;
        collator = IcuText::openCollator(locale, strength);
        UErrorCode status = U_ZERO_ERROR;
        // Numeric collation compares digit runs by value: "Note 2" sorts before "Note 10", where
        // plain collation would put "1" first.
        if (collator && numeric)
            ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        return collator;
    }
    UCollationStrength strength;
    bool numeric;
    bool opened = false;
    QByteArray locale;
    UCollator *collator = nullptr;
};

int collate(UCollator *collator, const QString &a, const QString &b)
{
    // Without a collator the order falls back to Qt's case-insensitive code-unit comparison, which
    // does not compare numbers by value.
    if (!collator)
        return a.compare(b, Qt::CaseInsensitive);
    switch (ucol_strcoll(collator, IcuText::uchars(a), int32_t(a.size()), IcuText::uchars(b), int32_t(b.size()))) {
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
    return collate(numeric.get(), a, b);
}

QByteArray LocalizedText::standardSortKey(const QString &text)
{
    // A holder separate from standardCompare's but with the same strength and numeric setting, so
    // keys order as that function compares.
    thread_local CollatorHolder numeric(UCOL_SECONDARY, true);
    UCollator *collator = numeric.get();
    if (!collator)
        return text.toCaseFolded().toUtf8();
    // The first try guesses 4 bytes per UTF-16 unit, at least 64, and ucol_getSortKey reports the
    // full key length even when the buffer is short: a 10-unit text gets 64 bytes, and if its key
    // needs 80 the buffer grows to 80 and the key is made again.
    QByteArray key(qMax(64, int(text.size()) * 4), Qt::Uninitialized);
    int32_t length = ucol_getSortKey(collator, IcuText::uchars(text), int32_t(text.size()),
                                     reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = ucol_getSortKey(collator, IcuText::uchars(text), int32_t(text.size()),
                                 reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    }
    // The reported length counts the terminating zero; qMax keeps a returned 0 from becoming a
    // negative size.
    key.resize(qMax(0, length - 1)); // without the terminating zero byte
    return key;
}

int LocalizedText::caseInsensitiveCompare(const QString &a, const QString &b)
{
    thread_local CollatorHolder secondary(UCOL_SECONDARY);
    return collate(secondary.get(), a, b);
}

bool LocalizedText::standardContains(QStringView text, QStringView query)
{
    // Primary strength compares base letters only, so "É" matches "e".
    thread_local CollatorHolder primary(UCOL_PRIMARY);
    return searchContains(primary.get(), text, query);
}

bool LocalizedText::caseInsensitiveContains(QStringView text, QStringView query)
{
    // Secondary strength: accents count, letter case does not.
    thread_local CollatorHolder secondary(UCOL_SECONDARY);
    return searchContains(secondary.get(), text, query);
}

LocalizedText::Matcher::Matcher(QStringView query)
    : m_query(query.toString())
{
    if (m_query.isEmpty())
        return;
    const QByteArray locale = icuLocaleName();
    // The collator is opened per Matcher, not taken from a thread's holder, because the element
    // iterator and the search stay bound to it for the Matcher's life.
    m_collator = IcuText::openCollator(locale, UCOL_PRIMARY);
    if (!m_collator)
        return;
    UErrorCode status = U_ZERO_ERROR;
    // A one-space placeholder text lets the iterator and the search open before any real text is
    // known; it is static so the pointer outlives both objects.
    static const UChar placeholder = u' ';
    m_elements = ucol_openElements(m_collator, &placeholder, 1, &status);
    if (U_FAILURE(status)) {
        m_elements = nullptr;
        return;
    }
    m_table = PrimaryWeightTable::forLocale(locale);
    m_queryWeights = elementWeights(m_query);
    m_search = usearch_openFromCollator(IcuText::uchars(m_query), int32_t(m_query.size()), &placeholder, 1, m_collator,
                                        nullptr, &status);
    if (U_FAILURE(status))
        m_search = nullptr;
}

LocalizedText::Matcher::~Matcher()
{
    if (m_search)
        usearch_close(m_search);
    if (m_elements)
        ucol_closeElements(m_elements);
    if (m_collator)
        ucol_close(m_collator);
}

bool LocalizedText::Matcher::searchFrom(QStringView text, qint32 offset)
{
    if (!m_search || text.isEmpty())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    usearch_setText(m_search, IcuText::uchars(text), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return false;
    // A positive offset uses usearch_following, which finds a match starting at or after it, while
    // the whole text still serves as context for the collation elements.
    const int32_t position = offset <= 0 ? usearch_first(m_search, &status)
                                         : usearch_following(m_search, offset, &status);
    return U_SUCCESS(status) && position != USEARCH_DONE;
}

bool LocalizedText::Matcher::contains(QStringView text)
{
    if (m_query.isEmpty() || !m_search || text.isEmpty())
        return false;
    // A query made only of ignorable characters has no primary weights;
    // only the string search can tell.
    if (m_queryWeights.isEmpty())
        return searchFrom(text, 0);
    // findStart returns a negative value when the query's weights do not occur in the text, so
    // such texts skip the string search entirely.
    const qsizetype start = m_table->findStart(text, m_queryWeights, m_elements);
    return start >= 0 && searchFrom(text, qint32(start));
}

QString LocalizedText::decodeUtf8(QByteArrayView utf8)
{
    // QString::fromUtf8 decodes the same but drops a U+FEFF at the start.
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

bool LocalizedText::Matcher::contains(QByteArrayView utf8)
{
    if (m_query.isEmpty() || !m_search || utf8.isEmpty())
        return false;
    if (m_queryWeights.isEmpty())
        return searchFrom(decodeUtf8(utf8), 0);
    const qsizetype start = m_table->findStart(utf8, m_queryWeights, m_elements);
    if (start == -2) // not plain UTF-8: decoded as a whole first
        return contains(QStringView(decodeUtf8(utf8)));
    // Any other negative start means the weights never occur, so no match is possible.
    if (start < 0)
        return false;
    // Decoded as decodeUtf8() does, into one buffer per thread.
    thread_local QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless
                                                                  | QStringConverter::Flag::ConvertInitialBom);
    thread_local std::vector<QChar> buffer;
    // requiredSpace gives an upper bound on UTF-16 units for these bytes; the buffer only grows
    // here, and appendToBuffer reports where the decoded text ends.
    const size_t needed = size_t(decoder.requiredSpace(utf8.size()));
    if (buffer.size() < needed)
        buffer.resize(needed);
    const QChar *end = decoder.appendToBuffer(buffer.data(), utf8);
    const bool found = searchFrom(QStringView(buffer.data(), end - buffer.data()), qint32(start));
    // 1 << 22 is 4,194,304 QChars (8 MiB); a buffer past that is released after use, smaller ones
    // are kept for the next text.
    if (buffer.size() > (size_t(1) << 22)) // no large buffer left behind by a very long note
        std::vector<QChar>().swap(buffer);
    return found;
}

QVector<quint16> LocalizedText::Matcher::weights(QStringView text) const
{
    return m_table ? m_table->weights(text, m_elements) : QVector<quint16>();
}

QVector<quint16> LocalizedText::Matcher::weights(QByteArrayView utf8) const
{
    QVector<quint16> result;
    // The table returns false when it cannot make weights from these bytes directly; the text is
    // then decoded and weighed as a string. Without a table the result stays empty.
    if (m_table && !m_table->weights(utf8, m_elements, &result))
        return weights(QStringView(decodeUtf8(utf8)));
    return result;
}

QVector<quint16> LocalizedText::Matcher::elementWeights(QStringView text) const
{
    QVector<quint16> result;
    if (m_elements)
        PrimaryWeightTable::appendElementWeights(m_elements, PrimaryWeightTable::filterOf(m_collator), text, result);
    return result;
}
