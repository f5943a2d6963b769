#include "notes/storage/Note.h"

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
    return content.title();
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
        && a.modifiedAt == b.modifiedAt && sameText(a.filename, b.filename) && a.content == b.content;
}
