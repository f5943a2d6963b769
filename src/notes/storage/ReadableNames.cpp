#include "notes/storage/ReadableNames.h"

#include "text/NoteText.h"

#include <QFile>

#include <unicode/uchar.h>

#include <sys/stat.h>

#include <utility>

namespace {

// Whether something (a file, folder or link, even a dangling one) exists at `path`.
bool entryExists(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Whether both paths name the same directory entry's file (on a volume that
// ignores letter case, "Hello.md" and "hello.md" do).
bool sameEntry(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    if (::lstat(QFile::encodeName(a).constData(), &sa) != 0 || ::lstat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The name without its path extension and that dot.
QString stemOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

} // namespace

ReadableNames::ReadableNames(QString folder, FolderCase folderCase)
    : m_folder(std::move(folder))
    , m_folderCase(std::move(folderCase))
{
}

QString ReadableNames::path(const QString &name) const
{
    return m_folder + u'/' + name;
}

bool ReadableNames::matches(const QString &current, const QString &desired,
                            const std::function<bool(const QString &)> &taken) const
{
    if (current == desired)
        return true;
    // A numbered name: the desired stem (shortened as the numbered name needs
    // to fit), a space and a number.
    const qsizetype space = current.lastIndexOf(u' ');
    if (space < 0)
        return false;
    const QStringView number = QStringView(current).mid(space + 1);
    if (number.isEmpty())
        return false;
    const QString tail = current.mid(space) + QStringLiteral(".md");
    if (current.left(space) + tail != fittedName(desired, tail))
        return false;
    for (const QStringView character : NoteText::characters(number)) {
        const char32_t first = character.size() > 1 && character[0].isHighSurrogate()
            ? QChar::surrogateToUcs4(character[0], character[1])
            : character[0].unicode();
        if (!NoteText::isNumber(first))
            return false;
    }
    // A numbered name is right only while the plain name belongs to another file.
    const QString plain = desired + QStringLiteral(".md");
    return taken ? taken(plain) : entryExists(path(plain));
}

std::optional<QString> ReadableNames::renameTarget(const Note &note,
                                                   const std::function<void(const QString &)> &consulted,
                                                   const std::function<bool(const QString &)> &taken) const
{
    if (note.filename.isEmpty())
        return std::nullopt;
    const QString desired = readableFileName(note.content.firstLine());
    const QString current = stemOf(note.filename);
    if (current != desired && consulted)
        consulted(desired + QStringLiteral(".md")); // a numbered name matches while the plain one is taken
    if (matches(current, desired, taken))
        return std::nullopt;
    // The note's own file counts as free, so "hello.md" can become
    // "Hello.md" on a folder that ignores case. Where the folder tells case
    // apart, "Hello.md" beside "hello.md" is another note's file: the names
    // are then compared exactly, and the file system must agree that it is
    // the same entry, or the rename (or the next save under the new name)
    // would overwrite it.
    // The folder's decision is asked for only for a candidate that can be
    // the note's own name at all (equal once lower-cased).
    const QString ownLowered = NoteText::lowercased(note.filename);
    const QString oldPath = path(note.filename);
    const QString newName = freeFileName(desired + QStringLiteral(".md"), [&](const QString &candidate) {
        if (consulted)
            consulted(candidate);
        const QString candidatePath = path(candidate);
        if (NoteText::lowercased(candidate) == ownLowered && m_folderCase.same(candidate, note.filename)
            && (candidate == note.filename || sameEntry(candidatePath, oldPath)))
            return false;
        return taken ? taken(candidate) : entryExists(candidatePath);
    });
    if (newName == note.filename)
        return std::nullopt;
    return newName;
}

QString ReadableNames::readableFileName(const QString &text)
{
    QString line = NoteText::trimmed(NoteText::firstLine(text), NoteText::isWhitespaceOrNewline);
    line = NoteText::trimmed(line, [](char32_t c) { return c == U'#'; });
    line = NoteText::trimmed(line, NoteText::isSpace);
    line.replace(u'/', u'-');
    line.replace(u':', u'-');
    // Characters that show nothing, or that a terminal or the desktop reads
    // as commands, could hide or disguise a name: every control character
    // (C0, DEL and C1, where U+009B starts a terminal command; those that
    // are white space separate words below), every bidirectional mark,
    // embedding, override or isolate, the zero-width space and the byte-order
    // mark. The zero-width joiner and non-joiner stay: Persian words and
    // emoji sequences such as the family need them.
    line.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        if (NoteText::hasWhiteSpaceProperty(u))
            return false;
        return u_charType(u) == U_CONTROL_CHAR || u_hasBinaryProperty(u, UCHAR_BIDI_CONTROL) || u == 0x200B
            || u == 0xFEFF;
    });

    // Words are split at characters whose first scalar is white space, so a
    // "\r\n" pair or a space carrying a combining mark separates as one.
    QString joined;
    joined.reserve(line.size());
    bool pendingSpace = false;
    for (const QStringView character : NoteText::characters(line)) {
        const char32_t first = character.size() > 1 && character[0].isHighSurrogate()
            ? QChar::surrogateToUcs4(character[0], character[1])
            : character[0].unicode();
        if (NoteText::hasWhiteSpaceProperty(first)) {
            pendingSpace = !joined.isEmpty();
            continue;
        }
        if (pendingSpace)
            joined.append(u' ');
        pendingSpace = false;
        joined.append(character);
    }

    // At most 60 characters, and no more than a file name can hold with ".md".
    QList<QStringView> characters = NoteText::characters(joined);
    if (characters.size() > 60)
        characters.resize(60);
    const qsizetype budget = maxNameBytes - 3;
    qsizetype used = 0;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        used += characters[i].toUtf8().size();
        if (used > budget) {
            characters.resize(i);
            break;
        }
    }
    while (!characters.isEmpty() && (characters.last() == u"." || characters.last() == u" "))
        characters.removeLast();
    qsizetype start = 0;
    while (start < characters.size() && characters[start] == u".")
        ++start;
    QString result;
    for (qsizetype i = start; i < characters.size(); ++i)
        result.append(characters[i]);
    return result.isEmpty() ? QStringLiteral("Untitled") : result;
}

QString ReadableNames::fittedName(const QString &base, const QString &tail)
{
    // A UTF-16 code unit takes at most three bytes in UTF-8: most names fit
    // without being measured.
    if ((base.size() + tail.size()) * 3 <= maxNameBytes)
        return base + tail;
    const qsizetype budget = maxNameBytes - tail.toUtf8().size();
    if (base.toUtf8().size() <= budget)
        return base + tail;
    QString kept;
    qsizetype used = 0;
    for (const QStringView character : NoteText::characters(base)) {
        const qsizetype size = character.toUtf8().size();
        if (used + size > budget)
            break;
        kept.append(character);
        used += size;
    }
    return kept + tail;
}

QString ReadableNames::freeFileName(const QString &wanted, const std::function<bool(const QString &)> &isTaken)
{
    // The suffix keeps its dot even when nothing follows it.
    const qsizetype dot = wanted.lastIndexOf(u'.');
    const QString base = dot > 0 ? wanted.left(dot) : wanted;
    const QString suffix = dot > 0 ? wanted.mid(dot) : QString();
    const bool fits = wanted.size() * 3 <= maxNameBytes || wanted.toUtf8().size() <= maxNameBytes;
    if (fits && !isTaken(wanted))
        return wanted;
    return freeFileName(base, QString(), suffix, [&](const QString &candidate) {
        return (fits && candidate == wanted) || isTaken(candidate);
    });
}

QString ReadableNames::freeFileName(const QString &base, const QString &middle, const QString &suffix,
                                         const std::function<bool(const QString &)> &isTaken)
{
    const QString plain = fittedName(base, middle + suffix);
    if (!isTaken(plain))
        return plain;
    for (qint64 number = 2;; ++number) {
        const QString candidate = fittedName(base, middle + u' ' + QString::number(number) + suffix);
        if (!isTaken(candidate))
            return candidate;
    }
}

QString ReadableNames::freeFileName(const QString &wanted, const QString &folder)
{
    return freeFileName(wanted, [&](const QString &candidate) { return entryExists(folder + u'/' + candidate); });
}
