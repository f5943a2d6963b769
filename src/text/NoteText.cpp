/*
 * Classifies scalars by ICU character properties and cuts text into user-perceived characters. One
 * ICU character break iterator per thread, reset to each new text, drives forEachCharacter, which
 * reports cluster bounds to a callback until it returns false; counting, cutting, splitting and
 * title build on it. trimmed, firstLineView and title step through scalars by hand, advancing two
 * units past a surrogate pair, and lowercased maps case with ICU in the root locale.
 */
#include "text/NoteText.h"

#include "text/IcuText.h"

#include <QList>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>

namespace {

// One character break iterator per thread, reused: opening one costs far
// more than resetting its text.
struct BreakIteratorCloser {
    void operator()(UBreakIterator *it) const { ubrk_close(it); }
};

// Reused across calls on one thread: a callback of forEachCharacter must not itself iterate
// characters, as that would reset this iterator's text. A failed open leaves it null and is
// retried on the next call.
UBreakIterator *graphemeIterator(QStringView text)
{
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator;
    UErrorCode status = U_ZERO_ERROR;
    if (!iterator) {
        iterator.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        if (U_FAILURE(status))
            return nullptr;
    }
    status = U_ZERO_ERROR;
    ubrk_setText(iterator.get(), IcuText::uchars(text), int32_t(text.size()), &status);
    return U_SUCCESS(status) ? iterator.get() : nullptr;
}

// Calls fn(start, end) for each grapheme cluster until it returns false.
template <typename Fn>
void forEachCharacter(QStringView text, Fn fn)
{
    if (text.isEmpty())
        return;
    UBreakIterator *it = graphemeIterator(text);
    if (!it) {
        // Without an iterator fall back to code points, which is never longer.
        qsizetype i = 0;
        while (i < text.size()) {
            // A surrogate pair counts as one character and a lone surrogate as one too: "a😀" gives
            // (0,1) and (1,3).
            qsizetype next = i + ((text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1);
            if (!fn(i, next))
                return;
            i = next;
        }
        return;
    }
    int32_t start = ubrk_first(it);
    for (int32_t end = ubrk_next(it); end != UBRK_DONE; start = end, end = ubrk_next(it)) {
        if (!fn(qsizetype(start), qsizetype(end)))
            return;
    }
}

char32_t scalarAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

} // namespace

bool NoteText::isSpace(char32_t c)
{
    // Tab is a control character, not Zs, so it is added by hand; line breaks are not spaces.
    return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

bool NoteText::isWhitespaceOrNewline(char32_t c)
{
    // U+000A..U+000D and U+0085 are control characters outside category Z, so they are checked
    // before the category.
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    const int8_t type = u_charType(UChar32(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool NoteText::hasWhiteSpaceProperty(char32_t c)
{
    return u_isUWhiteSpace(UChar32(c));
}

bool NoteText::isNumber(char32_t c)
{
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

QString NoteText::trimmed(QStringView text, const std::function<bool(char32_t)> &drop)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        const char32_t c = scalarAt(text, begin);
        if (!drop(c))
            break;
        begin += c > 0xFFFF ? 2 : 1;
    }
    while (end > begin) {
        qsizetype last = end - 1;
        // At the end, a low surrogate steps back to its high half so the pair is tested as one
        // scalar; the pair is only joined when its high half lies inside the kept range.
        if (text[last].isLowSurrogate() && last > begin && text[last - 1].isHighSurrogate())
            --last;
        if (!drop(scalarAt(text, last)))
            break;
        end = last;
    }
    return text.mid(begin, end - begin).toString();
}

QString NoteText::firstLine(QStringView text)
{
    return firstLineView(text).toString();
}

QStringView NoteText::firstLineView(QStringView text)
{
    qsizetype pieceStart = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        // A line feed cuts unless it is the second half of "\r\n", which is a
        // single character.
        const bool cut = i == n || (text[i] == u'\n' && !(i > 0 && text[i - 1] == u'\r'));
        if (!cut)
            continue;
        const QStringView piece = text.mid(pieceStart, i - pieceStart);
        pieceStart = i + 1;
        // Empty pieces, and below any piece made only of space characters, are skipped: "  \nHi"
        // gives "Hi". Other control characters such as "\r" count as content.
        if (piece.isEmpty())
            continue;
        for (qsizetype k = 0; k < piece.size(); ++k) {
            const char32_t c = scalarAt(piece, k);
            if (!isSpace(c))
                return piece;
            if (c > 0xFFFF)
                ++k;
        }
    }
    return {};
}

std::optional<QString> NoteText::title(QStringView line, bool whole)
{
    auto isHash = [](char32_t c) { return c == U'#'; };
    if (whole) {
        // Order matters: "  ## Plan " loses its outer spaces, then the hashes, then the space they
        // left, giving "Plan".
        QString text = trimmed(line, isWhitespaceOrNewline);
        text = trimmed(text, isHash);
        text = trimmed(text, isSpace);
        if (text.isEmpty())
            return QStringLiteral("Untitled");
        return leftCharacters(text, 50);
    }
    // The start is trimmed as the whole line's would be. The end is cut
    // after 50 characters, which is the title when something that no
    // trimming removes still comes at or after the cut: the trimmed line
    // then reaches past it, whatever the rest of the line holds.
    qsizetype start = 0;
    const qsizetype n = line.size();
    // Each class is stripped from the start once, in the same order as the whole-line case.
    for (const auto &drop : {std::function<bool(char32_t)>(isWhitespaceOrNewline), std::function<bool(char32_t)>(isHash),
                             std::function<bool(char32_t)>(isSpace)}) {
        while (start < n) {
            const char32_t c = scalarAt(line, start);
            if (!drop(c))
                break;
            start += c > 0xFFFF ? 2 : 1;
        }
    }
    const QStringView rest = line.sliced(start);
    qsizetype taken = 0;
    qsizetype cut = -1;
    forEachCharacter(rest, [&](qsizetype, qsizetype end) {
        if (++taken == 50) {
            cut = end;
            return false;
        }
        return true;
    });
    // Fewer than 50 characters so far: the rest of the line could still add to the title, so
    // nothing is decided.
    if (cut < 0)
        return std::nullopt;
    // A character after the cut that no trim removes means the trimmed line is longer than 50, so
    // its first 50 are the title; if only trimmable characters follow, the unseen end of the line
    // decides.
    for (qsizetype k = cut; k < rest.size();) {
        const char32_t c = scalarAt(rest, k);
        if (!isWhitespaceOrNewline(c) && !isHash(c) && !isSpace(c))
            return rest.first(cut).toString();
        k += c > 0xFFFF ? 2 : 1;
    }
    return std::nullopt;
}

qsizetype NoteText::characterCount(QStringView text)
{
    qsizetype count = 0;
    forEachCharacter(text, [&](qsizetype, qsizetype) {
        ++count;
        return true;
    });
    return count;
}

QString NoteText::leftCharacters(QStringView text, qsizetype count)
{
    if (count <= 0)
        return {};
    // Fewer code units than wanted characters: nothing to cut.
    if (text.size() <= count)
        return text.toString();
    qsizetype taken = 0;
    // When the text has fewer clusters than count the loop ends without a cut and the whole text
    // is returned.
    qsizetype cut = text.size();
    forEachCharacter(text, [&](qsizetype, qsizetype end) {
        if (++taken == count) {
            cut = end;
            return false;
        }
        return true;
    });
    return text.left(cut).toString();
}

QList<QStringView> NoteText::characters(QStringView text)
{
    QList<QStringView> result;
    forEachCharacter(text, [&](qsizetype start, qsizetype end) {
        // The views point into the caller's text and are valid only while it is.
        result.append(text.mid(start, end - start));
        return true;
    });
    return result;
}

QString NoteText::lowercased(QStringView text)
{
    if (text.isEmpty())
        return {};
    // ASCII text (most file names) has no case mapping beyond A to Z.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString result = text.toString();
        for (QChar &c : result)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        return result;
    }
    // The first try assumes the lower-case form is no longer than the input; on overflow ICU
    // returns the needed length and the call is repeated, as for "İ" (U+0130), which lowers to "i"
    // plus U+0307.
    QString result(text.size(), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToLower(reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
                                  IcuText::uchars(text), int32_t(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(length);
        status = U_ZERO_ERROR;
        length = u_strToLower(reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
                              IcuText::uchars(text), int32_t(text.size()), "", &status);
    }
    if (U_FAILURE(status))
        return text.toString().toLower();
    // Trims the result to the length actually written, which can be shorter than the input.
    result.resize(length);
    return result;
}
