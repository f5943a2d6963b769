/*
 * Reads and writes the index's JSON text by two routes each: a hand-made fast path and a
 * QJsonDocument path it mirrors. encode() builds the whole array in one reserved buffer through
 * appendEncoded(). decode() first tries forEachPlainEntry(), a byte cursor over the exact shape
 * encode() writes, and only when the data strays from that shape reparses it through
 * QJsonDocument. Both routes check UUID text through parseUuid().
 */
#include "notes/storage/NoteIndexEntry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {
// Used only on the QJsonDocument routes; the plain walk compares member names as raw bytes.
const QString fileKey = QStringLiteral("file");
const QString idKey = QStringLiteral("id");

// ASCII only: digits of other scripts are refused, so a valid UUID text has exactly 32 hexadecimal
// digits.
bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

std::optional<QJsonArray> parseArray(const QByteArray &data)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // A syntax error and a valid document that is not an array, such as an object, both give no
    // array.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

// A cursor over the bytes of a plain index (see forEachPlainEntry()).
class PlainReader
{
public:
    explicit PlainReader(QByteArrayView data) : m_at(data.data()), m_end(data.data() + data.size()) {}

    bool atEnd() const { return m_at == m_end; }
    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    // The next byte is `c`, which is passed.
    bool take(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }
    bool peek(char c) const { return m_at != m_end && *m_at == c; }
    // A text without escapes or control characters, in valid UTF-8.
    bool text(QByteArrayView &out)
    {
        if (!take('"'))
            return false;
        const char *start = m_at;
        bool ascii = true;
        // The first quote ends the text: a backslash is refused, so no quote can be escaped, and
        // raw control bytes are refused too; either sends the data to the QJsonDocument path.
        for (;; ++m_at) {
            if (m_at == m_end)
                return false;
            const uchar c = uchar(*m_at);
            if (c == '"')
                break;
            if (c == '\\' || c < 0x20)
                return false;
            ascii = ascii && c < 0x80;
        }
        out = QByteArrayView(start, m_at - start);
        ++m_at;
        // Bytes below 0x80 are always valid UTF-8, so the check runs only for texts with other
        // bytes.
        return ascii || out.isValidUtf8();
    }

private:
    const char *m_at;
    const char *m_end;
};

std::optional<QUuid> uuidOfAscii(QByteArrayView text)
{
    // Checked before the fixed 36-unit buffer is filled; each byte widens to one unit, so a byte
    // of 0x80 or above becomes a unit that parseUuid() refuses.
    if (text.size() != 36)
        return std::nullopt;
    char16_t units[36];
    for (qsizetype i = 0; i < 36; ++i)
        units[i] = char16_t(uchar(text[i]));
    return NoteIndexEntry::parseUuid(QStringView(units, 36));
}
} // namespace

std::optional<QUuid> NoteIndexEntry::parseUuid(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        // Dashes at 8, 13, 18 and 23, as in 01234567-89AB-CDEF-0123-456789ABCDEF; braces or
        // misplaced dashes fail here before QUuid::fromString() sees the text.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != u'-' : !isHexDigit(text[i]))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QString NoteIndexEntry::uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

void NoteIndexEntry::appendEncoded(QByteArray &out, const NoteIndexEntry &entry, bool first)
{
    if (!first)
        out += ",\n";
    out += "    {\n        \"file\": \"";
    const QByteArray file = entry.file.toUtf8();
    for (const char c : file) {
        const uchar u = uchar(c);
        // The switch tests the byte but the default branch tests u: bytes of multi-byte UTF-8
        // sequences, negative as a signed char, must not count as below 0x20, so they are copied
        // unchanged.
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += "\",\n        \"id\": \"";
    // The same text as uuidText(): a UUID is ASCII only, so its bytes
    // can be upper-cased without the Unicode case mapping.
    out += entry.id.toByteArray(QUuid::WithoutBraces).toUpper();
    out += "\"\n    }";
}

QByteArray NoteIndexEntry::encode(const QList<NoteIndexEntry> &entries)
{
    // Written directly, byte for byte what QJsonDocument writes indented for
    // the same array of objects (keys sorted: "file" before "id"), at a
    // fraction of its cost for a large index.
    if (entries.isEmpty())
        return QByteArrayLiteral("[\n]\n");
    // Room for all of it at once (a large index would otherwise grow to
    // twice its size while it is written): the fixed part of each entry,
    // and at most what each unit of a file name takes escaped.
    qsizetype room = 4;
    for (const NoteIndexEntry &entry : entries) {
        // One entry's fixed text with its separator is 86 bytes: 23 before the name, 18 between
        // name and UUID, 36 of UUID, 7 after, 2 for the comma and newline.
        room += 96;
        for (const QChar c : entry.file) {
            const char16_t u = c.unicode();
            room += u < 0x20 ? 6 : (u == u'"' || u == u'\\') ? 2 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
    }
    QByteArray out;
    out.reserve(room);
    out += "[\n";
    bool first = true;
    for (const NoteIndexEntry &entry : entries) {
        appendEncoded(out, entry, first);
        first = false;
    }
    out += "\n]\n";
    return out;
}

QByteArray NoteIndexEntry::encodeWithJsonDocument(const QList<NoteIndexEntry> &entries)
{
    QJsonArray array;
    for (const NoteIndexEntry &entry : entries) {
        QJsonObject object;
        object.insert(fileKey, entry.file);
        object.insert(idKey, uuidText(entry.id));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

bool NoteIndexEntry::forEachPlainEntry(QByteArrayView data,
                                       const std::function<void(const QUuid &id, QByteArrayView file)> &each)
{
    PlainReader in(data);
    // One member of an object: its name and its text, white space around.
    auto member = [&in](QByteArrayView &name, QByteArrayView &value) {
        in.skipSpace();
        if (!in.text(name))
            return false;
        in.skipSpace();
        if (!in.take(':'))
            return false;
        in.skipSpace();
        if (!in.text(value))
            return false;
        in.skipSpace();
        return true;
    };
    // One object holding exactly "file" and "id".
    auto entry = [&] {
        QByteArrayView firstName, firstValue, secondName, secondValue;
        // Exactly two members: a third, a missing one or any nested value makes a byte fail to
        // match.
        if (!in.take('{') || !member(firstName, firstValue) || !in.take(',')
            || !member(secondName, secondValue) || !in.take('}'))
            return false;
        QByteArrayView file = firstValue;
        QByteArrayView id = secondValue;
        // Two members of one name, such as "file" twice, reach the else branch and fail.
        if (firstName == "id" && secondName == "file")
            std::swap(file, id);
        else if (firstName != "file" || secondName != "id")
            return false;
        const std::optional<QUuid> uuid = uuidOfAscii(id);
        if (!uuid)
            return false;
        // Called only once the entry is complete, though earlier entries have already been passed
        // when a later one fails.
        each(*uuid, file);
        return true;
    };

    in.skipSpace();
    if (!in.take('['))
        return false;
    in.skipSpace();
    // An empty array, brackets with only white space between, has no entry to read.
    if (!in.peek(']')) {
        do {
            in.skipSpace();
            if (!entry())
                return false;
            in.skipSpace();
        } while (in.take(','));
    }
    if (!in.take(']'))
        return false;
    in.skipSpace();
    // Anything but white space after the closing bracket refuses the whole data.
    return in.atEnd();
}

QList<NoteIndexEntry> NoteIndexEntry::decode(const QByteArray &data)
{
    QList<NoteIndexEntry> entries;
    if (forEachPlainEntry(data, [&](const QUuid &id, QByteArrayView file) {
            entries.append({id, QString::fromUtf8(file)});
        }))
        return entries;
    // Entries the failed walk appended are dropped; QJsonDocument reads the data afresh.
    return decodeWithJsonDocument(data);
}

QList<NoteIndexEntry> NoteIndexEntry::decodeWithJsonDocument(const QByteArray &data)
{
    const std::optional<QJsonArray> array = parseArray(data);
    if (!array)
        return {};
    QList<NoteIndexEntry> entries;
    entries.reserve(array->size());
    for (const QJsonValue &value : *array) {
        // One bad element empties the whole result, so decoding stays all or nothing.
        if (!value.isObject())
            return {};
        const QJsonObject object = value.toObject();
        const QJsonValue file = object.value(fileKey);
        const QJsonValue id = object.value(idKey);
        if (!file.isString() || !id.isString())
            return {};
        const std::optional<QUuid> uuid = parseUuid(id.toString());
        if (!uuid)
            return {};
        entries.append({*uuid, file.toString()});
    }
    return entries;
}

QList<QUuid> NoteIndexEntry::decodeLegacyOrder(const QByteArray &data)
{
    const std::optional<QJsonArray> array = parseArray(data);
    if (!array)
        return {};
    QList<QUuid> order;
    for (const QJsonValue &value : *array) {
        if (!value.isString())
            return {};
        // An invalid UUID text is skipped rather than fatal, and duplicates are kept.
        if (const std::optional<QUuid> uuid = parseUuid(value.toString()))
            order.append(*uuid);
    }
    return order;
}
