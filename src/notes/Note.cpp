#include "notes/Note.h"

#include "notes/NoteText.h"

namespace {
// Equal as Unicode text: identical code units, or the same once both are
// in normalization form C. The fast path avoids normalizing on every compare.
bool sameText(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}
} // namespace

QString Note::title() const
{
    QString line = NoteText::trimmed(NoteText::firstLine(content), NoteText::isWhitespaceOrNewline);
    line = NoteText::trimmed(line, [](char32_t c) { return c == U'#'; });
    line = NoteText::trimmed(line, NoteText::isSpace);
    if (line.isEmpty())
        return QStringLiteral("Untitled");
    return NoteText::leftCharacters(line, 50);
}

QByteArray Note::fileBytes() const
{
    QByteArray bytes = content.toUtf8();
    if (byteOrderMark)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

bool operator==(const Note &a, const Note &b)
{
    return a.id == b.id && a.byteOrderMark == b.byteOrderMark && a.createdAt == b.createdAt
        && a.modifiedAt == b.modifiedAt && sameText(a.filename, b.filename)
        && sameText(a.content, b.content);
}
