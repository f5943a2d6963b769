#include "notes/storage/NoteContent.h"

#include "text/NoteText.h"
#include "text/LocalizedText.h"

#include <QStringEncoder>

namespace {

// Decodes valid UTF-8. A U+FEFF at the start is text here (the file's own
// byte-order mark is not part of the content); the search decodes a note's
// bytes the same way.
QString decode(QByteArrayView bytes)
{
    return LocalizedText::decodeUtf8(bytes);
}

// Decodes the code point that starts at bytes[i] of valid UTF-8 and moves
// i past it.
char32_t nextCodePoint(const char *bytes, qsizetype &i)
{
    const uchar b0 = uchar(bytes[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if (b0 < 0xE0) {
        const char32_t c = (char32_t(b0 & 0x1F) << 6) | (uchar(bytes[i + 1]) & 0x3F);
        i += 2;
        return c;
    }
    if (b0 < 0xF0) {
        const char32_t c = (char32_t(b0 & 0x0F) << 12) | (char32_t(uchar(bytes[i + 1]) & 0x3F) << 6)
            | (uchar(bytes[i + 2]) & 0x3F);
        i += 3;
        return c;
    }
    const char32_t c = (char32_t(b0 & 0x07) << 18) | (char32_t(uchar(bytes[i + 1]) & 0x3F) << 12)
        | (char32_t(uchar(bytes[i + 2]) & 0x3F) << 6) | (uchar(bytes[i + 3]) & 0x3F);
    i += 4;
    return c;
}

// Whether valid UTF-8 and UTF-16 hold the same code points.
bool sameCodePoints(const QByteArray &utf8, const QString &utf16)
{
    // Each code point takes at least as many UTF-8 bytes as UTF-16 units,
    // and at most three bytes per unit.
    if (utf8.size() < utf16.size() || utf8.size() > 3 * utf16.size())
        return false;
    const char *bytes = utf8.constData();
    const qsizetype n = utf8.size();
    qsizetype i = 0;
    qsizetype k = 0;
    const qsizetype units = utf16.size();
    const QChar *text = utf16.constData();
    while (i < n) {
        const char32_t c = nextCodePoint(bytes, i);
        if (c > 0xFFFF) {
            if (k + 1 >= units || QChar::surrogateToUcs4(text[k], text[k + 1]) != c || !text[k].isHighSurrogate()
                || !text[k + 1].isLowSurrogate())
                return false;
            k += 2;
        } else {
            if (k >= units || text[k].unicode() != c)
                return false;
            ++k;
        }
    }
    return k == units;
}

bool isAscii(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// How much of a long first line the title looks at first (bytes of UTF-8,
// code units of UTF-16).
constexpr qsizetype titlePrefixBytes = 4096;

// The end of the UTF-8 code point that starts before `cut`, so that bytes
// [0, result) are whole code points.
qsizetype codePointBoundary(const QByteArray &bytes, qsizetype cut)
{
    if (cut >= bytes.size())
        return bytes.size();
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// The byte range of the first line of valid UTF-8, with the rules of
// NoteText::firstLine: pieces cut at a line feed that does not follow a
// carriage return, the first piece holding something besides space
// characters. Empty range when none does.
std::pair<qsizetype, qsizetype> firstLineRange(const QByteArray &utf8)
{
    const char *bytes = utf8.constData();
    const qsizetype n = utf8.size();
    qsizetype pieceStart = 0;
    while (pieceStart < n) {
        qsizetype end = pieceStart;
        while (end < n && !(bytes[end] == '\n' && !(end > 0 && bytes[end - 1] == '\r')))
            ++end;
        qsizetype i = pieceStart;
        while (i < end) {
            if (!NoteText::isSpace(nextCodePoint(bytes, i)))
                return {pieceStart, end};
        }
        pieceStart = end + 1;
    }
    return {0, 0};
}

} // namespace

std::optional<NoteContent> NoteContent::fromUtf8(const QByteArray &bytes)
{
    if (!QByteArrayView(bytes).isValidUtf8())
        return std::nullopt;
    return fromValidUtf8(bytes);
}

NoteContent NoteContent::fromValidUtf8(const QByteArray &bytes)
{
    NoteContent content;
    content.m_data = bytes;
    return content;
}

bool NoteContent::isEmpty() const
{
    return std::visit([](const auto &data) { return data.isEmpty(); }, m_data);
}

QString NoteContent::toString() const
{
    if (const QString *text = std::get_if<QString>(&m_data))
        return *text;
    return decode(std::get<QByteArray>(m_data));
}

QByteArray NoteContent::toUtf8() const
{
    if (const QByteArray *bytes = std::get_if<QByteArray>(&m_data))
        return *bytes;
    // Encoded into a buffer of the exact size: QString::toUtf8() takes three
    // bytes per unit first, and such large short-lived buffers of a long
    // note's every save stay with the C library afterwards (several MB of
    // resident memory over a few minutes of typing, note_size_cost).
    const QString &text = std::get<QString>(m_data);
    qsizetype size = 0;
    const qsizetype n = text.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            size += 1;
        } else if (c < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            size += 4;
            ++i;
        } else if (QChar::isSurrogate(c)) {
            return text.toUtf8(); // a lone surrogate: written as toUtf8() always wrote it ('?')
        } else {
            size += 3;
        }
    }
    QByteArray bytes(size, Qt::Uninitialized);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const char *end = encoder.appendToBuffer(bytes.data(), text);
    if (end != bytes.constData() + size)
        return text.toUtf8(); // never expected: the encoder's own way
    return bytes;
}

NoteContent NoteContent::compacted() const
{
    const QString *text = std::get_if<QString>(&m_data);
    if (!text)
        return *this;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(*text);
    if (encoder.hasError())
        return *this; // a lone surrogate: only UTF-16 keeps it as it is
    bytes.squeeze();
    return fromValidUtf8(bytes);
}

QString NoteContent::firstLine() const
{
    if (const QString *text = std::get_if<QString>(&m_data))
        return NoteText::firstLine(*text);
    const QByteArray &bytes = std::get<QByteArray>(m_data);
    const auto [begin, end] = firstLineRange(bytes);
    return decode(QByteArrayView(bytes).sliced(begin, end - begin));
}

QString NoteContent::title() const
{
    if (const QString *text = std::get_if<QString>(&m_data)) {
        // A view of the line: a long line is not copied either.
        const QStringView line = NoteText::firstLineView(*text);
        for (qsizetype take = titlePrefixBytes; take < line.size(); take *= 4) {
            qsizetype cut = take;
            if (line[cut - 1].isHighSurrogate())
                --cut; // whole code points only
            if (const std::optional<QString> title = NoteText::title(line.first(cut), false))
                return *title;
        }
        return NoteText::title(line, true).value_or(QString());
    }
    const QByteArray &bytes = std::get<QByteArray>(m_data);
    const auto [begin, end] = firstLineRange(bytes);
    const QByteArrayView line = QByteArrayView(bytes).sliced(begin, end - begin);
    // A long line is looked at in growing prefixes until the title is
    // certain; almost always the first one is enough.
    for (qsizetype take = titlePrefixBytes; take < line.size(); take *= 4) {
        const qsizetype cut = codePointBoundary(bytes, begin + take) - begin;
        if (const std::optional<QString> title = NoteText::title(decode(line.first(cut)), false))
            return *title;
    }
    return NoteText::title(decode(line), true).value_or(QString());
}

bool NoteContent::sharesBufferWith(const NoteContent &other) const
{
    if (m_data.index() != other.m_data.index())
        return false;
    return std::visit(
        [&](const auto &data) {
            const auto &theirs = std::get<std::decay_t<decltype(data)>>(other.m_data);
            return data.size() == theirs.size() && data.constData() == theirs.constData();
        },
        m_data);
}

bool NoteContent::identical(const NoteContent &a, const NoteContent &b)
{
    if (a.sharesBufferWith(b))
        return true;
    const QByteArray *aBytes = std::get_if<QByteArray>(&a.m_data);
    const QByteArray *bBytes = std::get_if<QByteArray>(&b.m_data);
    if (aBytes && bBytes)
        return *aBytes == *bBytes;
    if (!aBytes && !bBytes)
        return std::get<QString>(a.m_data) == std::get<QString>(b.m_data);
    return aBytes ? sameCodePoints(*aBytes, std::get<QString>(b.m_data))
                  : sameCodePoints(*bBytes, std::get<QString>(a.m_data));
}

bool operator==(const NoteContent &a, const NoteContent &b)
{
    if (NoteContent::identical(a, b))
        return true;
    // Normalization keeps ASCII as it is, so two ASCII texts that differ
    // stay different. Any other text may be canonically equivalent to
    // another one, even to ASCII (the Kelvin sign is a K).
    const bool aAscii = std::visit([](const auto &data) { return isAscii(data); }, a.m_data);
    const bool bAscii = std::visit([](const auto &data) { return isAscii(data); }, b.m_data);
    if (aAscii && bAscii)
        return false;
    return a.toString().normalized(QString::NormalizationForm_C)
        == b.toString().normalized(QString::NormalizationForm_C);
}
