/*
 * Counts grapheme clusters and words with ICU break iterators, one of each kind per thread, each
 * pointed at the new text before its boundaries are walked. characters counts every segment
 * between boundaries, while words counts only segments whose rule status marks a word. When no
 * iterator can be opened or set, characters falls back to UTF-16 code units and words to zero. The
 * labels print the count as a plain integer.
 */
#include "text/TextCounts.h"

#include "text/IcuText.h"

#include <QLocale>

#include <unicode/ubrk.h>

namespace {

// One break iterator of each kind per thread, opened for the locale current
// when first used; ubrk_setText rewinds it for every text.
class BreakIterator
{
public:
    explicit BreakIterator(UBreakIteratorType type)
    {
        UErrorCode status = U_ZERO_ERROR;
        // The default locale is read only here, so a later locale change does not reach an
        // iterator already open on this thread.
        m_iterator = ubrk_open(type, QLocale().name().toUtf8().constData(), nullptr, 0, &status);
        if (U_FAILURE(status))
            m_iterator = nullptr;
    }
    ~BreakIterator()
    {
        if (m_iterator)
            ubrk_close(m_iterator);
    }
    UBreakIterator *get(QStringView text)
    {
        if (!m_iterator)
            return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        // ICU reads the text in place, so the iterator is good only while `text` lives, as it does
        // through each counting loop.
        ubrk_setText(m_iterator, IcuText::uchars(text), int32_t(text.size()), &status);
        return U_SUCCESS(status) ? m_iterator : nullptr;
    }

private:
    UBreakIterator *m_iterator = nullptr;
};

} // namespace

qsizetype TextCounts::characters(QStringView text)
{
    if (text.isEmpty())
        return 0;
    thread_local BreakIterator graphemes(UBRK_CHARACTER);
    UBreakIterator *it = graphemes.get(text);
    // The fallback counts UTF-16 units, so a three-person family emoji counts as several.
    if (!it)
        return text.size();
    qsizetype count = 0;
    for (int32_t end = ubrk_next(it); end != UBRK_DONE; end = ubrk_next(it))
        ++count;
    return count;
}

qsizetype TextCounts::words(QStringView text)
{
    if (text.isEmpty())
        return 0;
    thread_local BreakIterator wordsIterator(UBRK_WORD);
    UBreakIterator *it = wordsIterator.get(text);
    if (!it)
        return 0;
    qsizetype count = 0;
    for (int32_t end = ubrk_next(it); end != UBRK_DONE; end = ubrk_next(it)) {
        // The rule status of the segment that ends here: "none" (0-99) marks
        // spaces and punctuation.
        if (ubrk_getRuleStatus(it) >= UBRK_WORD_NONE_LIMIT)
            ++count;
    }
    return count;
}

QString TextCounts::charactersLabel(qsizetype count)
{
    return QStringLiteral("%1 characters").arg(qlonglong(count));
}

QString TextCounts::wordsLabel(qsizetype count)
{
    return QStringLiteral("%1 words").arg(qlonglong(count));
}
