#include "platform/LocalizedText.h"

#include <QLocale>

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/usearch.h>

#include <algorithm>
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

QVector<quint16> LocalizedText::primaryKeys(QStringView text)
{
    thread_local CollatorHolder primary(UCOL_PRIMARY);
    QVector<quint16> keys;
    if (text.isEmpty() || !primary.collator)
        return keys;
    UErrorCode status = U_ZERO_ERROR;
    UCollationElements *elements = ucol_openElements(primary.collator, uchars(text), int32_t(text.size()), &status);
    if (U_FAILURE(status) || !elements)
        return keys;
    keys.reserve(text.size());
    for (;;) {
        const int32_t element = ucol_next(elements, &status);
        if (element == UCOL_NULLORDER || U_FAILURE(status))
            break;
        const int32_t primaryOrder = ucol_primaryOrder(element);
        if (primaryOrder != 0)
            keys.append(quint16(primaryOrder));
    }
    ucol_closeElements(elements);
    return keys;
}

LocalizedText::Matcher::Matcher(QStringView query)
    : m_query(query.toString())
{
    if (m_query.isEmpty())
        return;
    m_queryKeys = primaryKeys(m_query);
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

bool LocalizedText::Matcher::contains(QStringView text)
{
    if (!m_search || text.isEmpty())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    usearch_setText(m_search, uchars(text), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return false;
    const int32_t position = usearch_first(m_search, &status);
    return U_SUCCESS(status) && position != USEARCH_DONE;
}

bool LocalizedText::Matcher::mayContain(const QVector<quint16> &textKeys) const
{
    if (m_query.isEmpty())
        return false;
    // A query made only of ignorable characters has no primary weights; only
    // the string search can tell.
    if (m_queryKeys.isEmpty())
        return true;
    if (textKeys.size() < m_queryKeys.size())
        return false;
    const auto searcher = std::boyer_moore_horspool_searcher(m_queryKeys.cbegin(), m_queryKeys.cend());
    return std::search(textKeys.cbegin(), textKeys.cend(), searcher) != textKeys.cend();
}
