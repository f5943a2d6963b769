#include "suggestions/SuggestionPrompt.h"

#include "text/IcuText.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace {

// User-perceived characters (extended grapheme clusters) of a stretch of a
// string, by ICU's character break rules. Offsets are relative to `from`.
class Graphemes
{
public:
    Graphemes(const QString &text, qsizetype from, qsizetype length)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_iterator = ubrk_open(UBRK_CHARACTER, "", IcuText::uchars(text) + from, int32_t(length), &status);
        if (U_FAILURE(status))
            m_iterator = nullptr;
    }
    explicit Graphemes(const QString &text) : Graphemes(text, 0, text.size()) {}
    ~Graphemes()
    {
        if (m_iterator)
            ubrk_close(m_iterator);
    }
    Graphemes(const Graphemes &) = delete;
    Graphemes &operator=(const Graphemes &) = delete;

    bool isValid() const { return m_iterator != nullptr; }
    int32_t first() { return ubrk_first(m_iterator); }
    int32_t last() { return ubrk_last(m_iterator); }
    // Next / previous boundary; UBRK_DONE past either end.
    int32_t next() { return ubrk_next(m_iterator); }
    int32_t previous() { return ubrk_previous(m_iterator); }
    int32_t following(int32_t offset) { return ubrk_following(m_iterator, offset); }
    int32_t preceding(int32_t offset) { return ubrk_preceding(m_iterator, offset); }

private:
    UBreakIterator *m_iterator = nullptr;
};

char32_t scalarAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

bool isLetterOrNumber(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC)
        || u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhiteSpace(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

// The character text[start, end) is exactly the one unit `unit`.
bool isCharacter(const QString &text, qsizetype start, qsizetype end, char16_t unit)
{
    return end - start == 1 && text.at(start).unicode() == unit;
}

bool isSpaceOrTab(const QString &text, qsizetype start, qsizetype end)
{
    return isCharacter(text, start, end, u' ') || isCharacter(text, start, end, u'\t');
}

bool endsParagraph(char16_t unit)
{
    return unit == u'\n' || unit == u'\r' || unit == 0x2029;
}

// Whether text[from, to) holds at least `wanted` maximal runs of characters
// that are not white space. Counts backwards from `to`, so a long draft costs
// only as much as its last few words.
bool holdsWords(const QString &text, qsizetype from, qsizetype to, int wanted)
{
    if (to <= from)
        return false;
    Graphemes characters(text, from, to - from);
    if (!characters.isValid())
        return false;
    int words = 0;
    bool inWord = false;
    characters.last();
    for (int32_t start = characters.previous(); start != UBRK_DONE; start = characters.previous()) {
        const bool white = isWhiteSpace(scalarAt(text, from + start));
        if (!white && !inWord && ++words >= wanted)
            return true;
        inWord = !white;
    }
    return false;
}

// The paragraph that holds the caret, its line break included: [start, end).
std::pair<qsizetype, qsizetype> paragraphRange(const QString &text, qsizetype caret)
{
    const qsizetype n = text.size();
    // A caret between "\r" and "\n" stands inside the line break of its paragraph.
    const bool insideCrLf = caret > 0 && caret < n && text.at(caret - 1) == u'\r' && text.at(caret) == u'\n';
    qsizetype start = insideCrLf ? caret - 1 : caret;
    while (start > 0 && !endsParagraph(text.at(start - 1).unicode()))
        --start;
    qsizetype end = caret;
    if (insideCrLf) {
        end = caret + 1;
    } else {
        while (end < n && !endsParagraph(text.at(end).unicode()))
            ++end;
        if (end < n)
            end += (text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n') ? 2 : 1;
    }
    return {start, end};
}

// The text without its trailing space and tab characters.
qsizetype endWithoutTrailingSpaces(const QString &text, qsizetype from)
{
    Graphemes characters(text);
    qsizetype end = text.size();
    while (end > from) {
        const int32_t start = characters.preceding(int32_t(end));
        if (start == UBRK_DONE || start < from || !isSpaceOrTab(text, start, end))
            break;
        end = start;
    }
    return end;
}

QString lowercased(const QString &text)
{
    // ICU's full lower-casing in the root locale: final sigma, "İ" to "i̇" and
    // the other context-dependent and one-to-many mappings QString lacks.
    if (text.isEmpty())
        return text;
    QString out(text.size(), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToLower(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), IcuText::uchars(text),
                                  int32_t(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(length);
        status = U_ZERO_ERROR;
        length = u_strToLower(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), IcuText::uchars(text),
                              int32_t(text.size()), "", &status);
    }
    if (U_FAILURE(status))
        return text.toLower();
    out.resize(length);
    return out;
}

} // namespace

namespace SuggestionPrompt {

QString header()
{
    return QStringLiteral("<|im_start|>system\n"
                          "You are a writer. You write in the same language, voice and style as the draft so far.<|im_end|>\n"
                          "<|im_start|>user\n"
                          "Keep writing your note.<|im_end|>\n"
                          "<|im_start|>assistant\n"
                          "<think>\n"
                          "\n"
                          "</think>\n"
                          "\n");
}

bool isAtParagraphEnd(const QString &text, qsizetype caret)
{
    const qsizetype n = text.size();
    if (caret < 0 || caret > n)
        return false;
    for (qsizetype i = caret; i < n; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit == u' ' || unit == u'\t')
            continue;
        // U+2028 (line separator) is deliberately not a paragraph end.
        return endsParagraph(unit);
    }
    return true; // only spaces and tabs up to the end, or the caret at the end
}

bool isAfterWordBoundary(const QString &text, qsizetype caret)
{
    if (caret <= 0 || caret > text.size())
        return false;
    // The whole character that holds the unit before the caret, so a caret
    // inside a surrogate pair or before a combining mark judges the base character.
    Graphemes characters(text);
    if (!characters.isValid())
        return false;
    const int32_t end = characters.following(int32_t(caret - 1));
    const int32_t start = characters.preceding(end == UBRK_DONE ? int32_t(text.size()) : end);
    const qsizetype first = start == UBRK_DONE ? 0 : start;
    return !isLetterOrNumber(scalarAt(text, first));
}

SuggestionGate automaticGate(const QString &text, qsizetype caret, SuggestionMode mode)
{
    if (mode == SuggestionMode::manual)
        return SuggestionGate::skip(QString::fromLatin1(skipModeOnlyWhenAsked));
    if (!isAtParagraphEnd(text, caret))
        return SuggestionGate::skip(QString::fromLatin1(skipNotAtParagraphEnd));
    if (!isAfterWordBoundary(text, caret))
        return SuggestionGate::skip(QString::fromLatin1(skipInsideWord));
    if (mode == SuggestionMode::calm) {
        const auto [start, end] = paragraphRange(text, caret);
        if (!holdsWords(text, start, end, 3))
            return SuggestionGate::skip(QString::fromLatin1(skipParagraphUnderThreeWords));
        return SuggestionGate::delay(1.0);
    }
    if (!holdsWords(text, 0, caret, 3))
        return SuggestionGate::skip(QString::fromLatin1(skipUnderThreeWordsBeforeCaret));
    return SuggestionGate::delay(0.4);
}

bool allowsManualRequest(const QString &text, qsizetype caret)
{
    return isAtParagraphEnd(text, caret) && isAfterWordBoundary(text, caret);
}

Built build(const QString &textBeforeCaret)
{
    const QString &text = textBeforeCaret;
    qsizetype tailStart = 0;
    {
        Graphemes characters(text);
        int32_t position = characters.last();
        for (int count = 0; count < contextLimit && position > 0; ++count)
            position = characters.previous();
        tailStart = position == UBRK_DONE ? 0 : position;
    }
    const qsizetype end = endWithoutTrailingSpaces(text, tailStart);
    Built built;
    built.context = text.mid(tailStart, end - tailStart);
    built.droppedTrailingSpace = end < text.size();
    built.prompt = header() + built.context;
    return built;
}

QString cutAfterFirstSentence(const QString &text)
{
    Graphemes characters(text);
    if (!characters.isValid())
        return text;
    int spaces = 0;
    int32_t start = characters.first();
    for (int32_t end = characters.next(); end != UBRK_DONE; start = end, end = characters.next()) {
        if (isCharacter(text, start, end, u' ')) {
            ++spaces;
        } else if (spaces >= 3
                   && (isCharacter(text, start, end, u'.') || isCharacter(text, start, end, u'!')
                       || isCharacter(text, start, end, u'?'))) {
            return text.left(end);
        }
    }
    return text;
}

QStringList alphanumericWords(const QString &text)
{
    QStringList words;
    Graphemes characters(text);
    if (!characters.isValid())
        return words;
    qsizetype wordStart = -1;
    int32_t start = characters.first();
    for (int32_t end = characters.next(); end != UBRK_DONE; start = end, end = characters.next()) {
        if (isLetterOrNumber(scalarAt(text, start))) {
            if (wordStart < 0)
                wordStart = start;
        } else if (wordStart >= 0) {
            words.append(text.mid(wordStart, start - wordStart));
            wordStart = -1;
        }
    }
    if (wordStart >= 0)
        words.append(text.mid(wordStart));
    return words;
}

QStringList lowercasedWords(const QString &text)
{
    return alphanumericWords(lowercased(text));
}

bool echoesContext(const QString &output, const QString &context)
{
    const QStringList outputWords = lowercasedWords(output);
    if (outputWords.size() < 5)
        return false;
    const QStringList contextWords = lowercasedWords(context);
    if (contextWords.size() < outputWords.size())
        return false;
    return contextWords.mid(contextWords.size() - outputWords.size()) == outputWords;
}

std::optional<QString> clean(const QString &raw, const QString &context, bool droppedTrailingSpace)
{
    QString text = raw;

    // 1. The prompt lost its trailing space, so the model tends to start with
    //    one: drop that single space (a space-plus-mark character is not one).
    if (droppedTrailingSpace && !text.isEmpty() && text.at(0) == u' ') {
        Graphemes characters(text);
        characters.first();
        if (characters.next() == 1)
            text.remove(0, 1);
    }

    // 2. Up to the first line break. "\n", "\r" and "\r\n" always stand as
    //    characters of their own, so the first such unit starts the break.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n' || text.at(i) == u'\r') {
            text.truncate(i);
            break;
        }
    }

    // 3. Up to the first sentence end after three spaces.
    text = cutAfterFirstSentence(text);

    // 4. At most 120 characters.
    {
        Graphemes characters(text);
        int32_t position = characters.first();
        for (int count = 0; count < outputLimit && position != UBRK_DONE; ++count)
            position = characters.next();
        if (position != UBRK_DONE && position < text.size())
            text.truncate(position);
    }

    // 5. No trailing spaces or tabs.
    text.truncate(endWithoutTrailingSpaces(text, 0));

    // 6. Chat-template markers mean the model left the continuation.
    if (text.contains(QLatin1String("<|im_")) || text.contains(QLatin1String("<think>"))
        || text.contains(QLatin1String("</think>")))
        return std::nullopt;

    // 7. Something to read: at least one letter or number.
    bool readable = false;
    {
        Graphemes characters(text);
        int32_t start = characters.first();
        for (int32_t end = characters.next(); end != UBRK_DONE && !readable; start = end, end = characters.next())
            readable = isLetterOrNumber(scalarAt(text, start));
    }
    if (!readable)
        return std::nullopt;

    // 8. Not merely a repeat of the draft's last words.
    if (echoesContext(text, context))
        return std::nullopt;
    return text;
}

} // namespace SuggestionPrompt
