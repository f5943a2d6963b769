/*
 * Walks a source tree and reports each include or link that reaches an area not at or beneath its
 * own, plus files and targets the order does not place. run reads the order first and checks that
 * each area is a folder. It then visits the files in sorted order. In C++ files, comments are
 * blanked and quoted includes are resolved and judged on the spot. CMake files are tokenized into
 * commands: defined targets go into targetArea, and link items are queued. The queued links are
 * judged only after every file is read, because target areas are complete only then. Result counts
 * grow only for includes and links that reach a known area.
 */
#include "LayeringCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

// One CMake word with the line it starts on. quoted tells a quoted "(" argument apart from a real
// parenthesis.
struct Token
{
    QString text;
    int line = 0;
    bool quoted = false;
};

// Empty when the file cannot be opened, so such a file is checked as having no includes or
// commands.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// C++ source with comments blanked out, line breaks kept, so a commented
// include is not taken for one. String literals are kept as they stand.
QString withoutCppComments(const QString &text)
{
    QString out;
    out.reserve(text.size());
    enum class State { Code, Line, Block, String, Char } state = State::Code;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        switch (state) {
        case State::Code:
            if (c == u'/' && next == u'/') {
                state = State::Line;
                ++i;
            } else if (c == u'/' && next == u'*') {
                state = State::Block;
                // A block comment becomes one space so the words on either side stay apart. Its
                // newlines are kept in the Block case, so include line numbers still match the
                // source.
                out += u' ';
                ++i;
            } else {
                if (c == u'"')
                    state = State::String;
                else if (c == u'\'')
                    state = State::Char;
                out += c;
            }
            break;
        case State::Line:
            if (c == u'\n') {
                state = State::Code;
                // The newline that ends a line comment is kept so later lines keep their numbers.
                out += c;
            }
            break;
        case State::Block:
            if (c == u'*' && next == u'/') {
                state = State::Code;
                ++i;
            } else if (c == u'\n') {
                out += c;
            }
            break;
        case State::String:
        case State::Char:
            out += c;
            // An escaped character is copied with its backslash and skipped, so \" does not end
            // the string.
            if (c == u'\\' && i + 1 < text.size()) {
                out += next;
                ++i;
            } else if ((state == State::String && c == u'"') || (state == State::Char && c == u'\'')
                       || c == u'\n') {
                state = State::Code;
            }
            break;
        }
    }
    return out;
}

// CMake's words: quoted and unquoted arguments and parentheses, each with
// its line; comments (line and bracket) dropped.
QList<Token> cmakeTokens(const QString &text)
{
    QList<Token> tokens;
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Given the position of a '[', counts '=' signs up to a second '['. "[==[" gives 2, "[[" gives
    // 0, anything else gives -1.
    auto bracketLength = [&](qsizetype at) -> qsizetype { // "[==[" → 2 + equals, else -1
        if (at >= n || text.at(at) != u'[')
            return -1;
        qsizetype j = at + 1;
        while (j < n && text.at(j) == u'=')
            ++j;
        return j < n && text.at(j) == u'[' ? j - at - 1 : -1;
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            ++line;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == u'#') {
            const qsizetype equals = bracketLength(i + 1);
            if (equals >= 0) {
                // For 2 equals signs the closing mark is "]==]".
                const QString close = u']' + QString(equals, u'=') + u']';
                qsizetype end = text.indexOf(close, i);
                // A bracket comment with no closing mark runs to the end of the text.
                end = end < 0 ? n : end + close.size();
                // Lines inside the comment are counted so later tokens keep their line numbers.
                line += int(text.mid(i, end - i).count(u'\n'));
                i = end;
            } else {
                // Stops at the newline without consuming it, so the next pass counts that line.
                while (i < n && text.at(i) != u'\n')
                    ++i;
            }
        } else if (c == u'(' || c == u')') {
            tokens.append({QString(c), line, false});
            ++i;
        } else if (c == u'"') {
            // A quoted argument takes the line where its opening quote sits, even if it spans
            // several lines.
            const int start = line;
            QString word;
            ++i;
            while (i < n && text.at(i) != u'"') {
                if (text.at(i) == u'\\' && i + 1 < n) {
                    // An escape keeps only the character after the backslash, so \" becomes ".
                    word += text.at(i + 1);
                    i += 2;
                    continue;
                }
                if (text.at(i) == u'\n')
                    ++line;
                word += text.at(i++);
            }
            // Steps past the closing quote; at end of text this just leaves i past n and the outer
            // loop ends.
            ++i;
            tokens.append({word, start, true});
        } else {
            QString word;
            // An unquoted word stops at whitespace, a parenthesis, a quote or '#'. The first
            // character is none of these, so the word is never empty and the loop always advances.
            while (i < n && !text.at(i).isSpace() && text.at(i) != u'(' && text.at(i) != u')'
                   && text.at(i) != u'"' && text.at(i) != u'#')
                word += text.at(i++);
            tokens.append({word, line, false});
        }
    }
    return tokens;
}

struct Command
{
    QString name; // lower case
    int line = 0;
    QList<Token> arguments;
};

QList<Command> cmakeCommands(const QString &text)
{
    const QList<Token> tokens = cmakeTokens(text);
    QList<Command> commands;
    // A command is an unquoted word followed by an unquoted "(". Any other token is passed over.
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens.at(i).quoted || tokens.at(i + 1).text != QLatin1String("(") || tokens.at(i + 1).quoted)
            continue;
        // Lowered so command names match in any case, e.g. ADD_LIBRARY and add_library.
        Command command{tokens.at(i).text.toLower(), tokens.at(i).line, {}};
        int depth = 1;
        qsizetype j = i + 2;
        // Nested parentheses are counted but not kept as arguments. A command that is never closed
        // takes every token left.
        for (; j < tokens.size() && depth > 0; ++j) {
            const Token &token = tokens.at(j);
            if (!token.quoted && token.text == QLatin1String("("))
                ++depth;
            else if (!token.quoted && token.text == QLatin1String(")"))
                --depth;
            else
                command.arguments.append(token);
        }
        commands.append(command);
        // j is one past the closing parenthesis, and the loop's ++i lands there. The arguments are
        // not scanned again as commands.
        i = j - 1;
    }
    return commands;
}

struct Link
{
    // The CMake file's path relative to the source root, and owner, the target that links item.
    QString cmakeFile; // relative to src
    QString owner;
    Token item;
};

} // namespace

QString LayeringCheck::Finding::text() const
{
    // "file:line: message", or "file: message" when line is 0, as for whole-file findings.
    return line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message)
                    : QStringLiteral("%1: %2").arg(file, message);
}

LayeringCheck::Result LayeringCheck::run(const QString &srcRoot, const QString &orderFile)
{
    Result result;
    const LayerOrder order = LayerOrder::read(orderFile);
    // Order errors are reported against orderFile as given; checking goes on with whatever areas
    // were accepted.
    for (const LayerOrder::Error &error : order.errors())
        result.findings.append({orderFile, error.line, error.message});

    // Cleaned absolute path, so relativeFilePath gives plain "area/File.cpp" paths and dirName
    // gives the root's own folder name.
    const QDir src(QDir::cleanPath(QFileInfo(srcRoot).absoluteFilePath()));
    if (!src.exists()) {
        result.findings.append({srcRoot, 0, QStringLiteral("no such folder")});
        return result;
    }
    const QString shownRoot = src.dirName() + QLatin1Char('/');
    for (const QString &area : order.areas()) {
        // Each declared area must be a folder; lineOf points the finding at its declaration.
        if (!QFileInfo(src.filePath(area)).isDir())
            result.findings.append({orderFile, order.lineOf(area), QStringLiteral("%1 is not a folder under %2").arg(area, shownRoot)});
    }

    QStringList files;
    QDirIterator it(src.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(src.relativeFilePath(it.next()));
    // Sorted relative paths make the order of findings independent of directory iteration.
    std::sort(files.begin(), files.end());

    // Builds the tail of a finding, e.g. "text may not use app (beneath text: platform)".
    auto steps = [&](const QString &user, const QString &used) {
        const QStringList lower = order.beneath(user);
        return QStringLiteral("%1 may not use %2 (beneath %1: %3)")
            .arg(user, used, lower.isEmpty() ? QStringLiteral("nothing") : lower.join(QStringLiteral(", ")));
    };

    // Matches quoted includes only, with spaces allowed around '#' and before the quote;
    // angle-bracket includes are not checked.
    static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                                QRegularExpression::MultilineOption);
    static const QStringList cppSuffixes{"h", "hh", "hpp", "c", "cc", "cpp", "cxx"};
    QHash<QString, QString> targetArea;
    QList<Link> links;

    for (const QString &relative : std::as_const(files)) {
        const QFileInfo info(src.filePath(relative));
        const bool isCMake = info.fileName() == QLatin1String("CMakeLists.txt") || info.suffix() == QLatin1String("cmake");
        if (!isCMake && !cppSuffixes.contains(info.suffix()))
            continue;
        // A file directly in the root, with no slash in its path.
        const bool programRoot = !relative.contains(QLatin1Char('/')); // src/main.cpp and its CMake: above every area
        const QString area = order.areaOf(relative);
        const QString shown = shownRoot + relative;

        if (isCMake) {
            for (const Command &command : cmakeCommands(readText(info.filePath()))) {
                if (command.arguments.isEmpty())
                    continue;
                const QString target = command.arguments.first().text;
                // Each of these three commands defines a target, whose area is its CMake file's
                // area. That area is empty for the root or an unplaced folder. A later definition
                // of the same name replaces the earlier one.
                if (command.name == QLatin1String("vellomar_add_area") || command.name == QLatin1String("add_library")
                    || command.name == QLatin1String("add_executable")) {
                    if (area.isEmpty() && !programRoot)
                        result.findings.append({shown, command.line, QStringLiteral("%1 is defined in no area of the order").arg(target)});
                    targetArea.insert(target, area);
                }
                if (command.name == QLatin1String("vellomar_add_area")) {
                    bool inLinks = false;
                    for (const Token &argument : command.arguments.mid(1)) {
                        // Unquoted SOURCES and LINKS switch section; every argument after LINKS,
                        // up to any later SOURCES, is a link item. Arguments before either keyword
                        // are ignored.
                        if (!argument.quoted && (argument.text == QLatin1String("SOURCES") || argument.text == QLatin1String("LINKS")))
                            inLinks = argument.text == QLatin1String("LINKS");
                        else if (inLinks)
                            links.append({relative, target, argument});
                    }
                } else if (command.name == QLatin1String("target_link_libraries")) {
                    // Scope keywords are skipped; every other argument, quoted ones included, is a
                    // link item.
                    static const QStringList scopes{"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE",
                                                    "LINK_INTERFACE_LIBRARIES"};
                    for (const Token &argument : command.arguments.mid(1)) {
                        if (argument.quoted || !scopes.contains(argument.text))
                            links.append({relative, target, argument});
                    }
                }
            }
            // CMake files are not counted in files and are never scanned for includes.
            continue;
        }

        // Counted before the root and no-area checks, so those files count too.
        ++result.files;
        if (programRoot)
            continue;
        if (area.isEmpty()) {
            result.findings.append({shown, 0, QStringLiteral("in no area of the order")});
            continue;
        }
        const QString code = withoutCppComments(readText(info.filePath()));
        QRegularExpressionMatchIterator includes = includeLine.globalMatch(code);
        while (includes.hasNext()) {
            const QRegularExpressionMatch match = includes.next();
            const QString name = match.captured(1);
            // Line = newlines before the captured name, plus one.
            const int line = int(code.left(match.capturedStart(1)).count(u'\n')) + 1;
            // What moc and uic write into the build folder: not a part of any area.
            static const QRegularExpression generated(QStringLiteral(R"re((^|/)(moc_[^/]*\.cpp|ui_[^/]*\.h|[^/]*\.moc)$)re"));
            if (generated.match(name).hasMatch())
                continue;
            // As the compiler looks: beside the file first, then from src/.
            QString target = QDir::cleanPath(QFileInfo(relative).path() + QLatin1Char('/') + name);
            if (target.startsWith(QLatin1String("../")) || !QFileInfo(src.filePath(target)).isFile())
                target = QDir::cleanPath(name);
            const QString include = QStringLiteral("includes \"%1\": ").arg(name);
            // Still climbing out or absolute even after the fallback, so it lies outside the tree.
            if (target.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(target)) {
                result.findings.append({shown, line, include + QStringLiteral("not a file under %1").arg(shownRoot)});
                continue;
            }
            if (!QFileInfo(src.filePath(target)).isFile()) {
                result.findings.append({shown, line, include + QStringLiteral("no such file under %1").arg(shownRoot)});
                continue;
            }
            // No slash means a file directly in the root, like the program's own main.cpp.
            if (!target.contains(QLatin1Char('/'))) {
                result.findings.append({shown, line, include + QStringLiteral("a file of the program itself, above every area")});
                continue;
            }
            const QString used = order.areaOf(target);
            if (used.isEmpty()) {
                result.findings.append({shown, line, include + QStringLiteral("a file in no area of the order")});
                continue;
            }
            // Counted for every include that reaches an area, whether allowed or not.
            ++result.includes;
            if (!order.mayUse(area, used))
                result.findings.append({shown, line, include + steps(area, used)});
        }
    }

    // Links last: a target may be linked before the file that defines it is read.
    static const QRegularExpression identifier(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    for (const Link &link : std::as_const(links)) {
        const QString shown = shownRoot + link.cmakeFile;
        // The owner's area comes from its defining command. If no read file defines it, the area
        // of the CMake file that links it is used.
        const QString ownerArea = targetArea.value(link.owner, order.areaOf(link.cmakeFile));
        QStringList names;
        // In a generator expression every identifier is a candidate.
        // "$<LINK_LIBRARY:WHOLE_ARCHIVE,vellomar_text>" gives LINK_LIBRARY, WHOLE_ARCHIVE and
        // vellomar_text, and the first two are dropped below as unknown targets.
        if (link.item.text.contains(QLatin1String("$<"))) {
            QRegularExpressionMatchIterator words = identifier.globalMatch(link.item.text);
            while (words.hasNext())
                names.append(words.next().captured());
        } else {
            names.append(link.item.text);
        }
        for (const QString &name : std::as_const(names)) {
            // Names of undefined targets are passed over silently unless they carry the vellomar_
            // prefix.
            if (!targetArea.contains(name)) {
                if (name.startsWith(QLatin1String("vellomar_")))
                    result.findings.append({shown, link.item.line, QStringLiteral("%1 links %2, which no area defines").arg(link.owner, name)});
                continue;
            }
            const QString used = targetArea.value(name);
            // Counted before the owner check, so links from the root count too.
            ++result.links;
            if (ownerArea.isEmpty())
                continue; // the program itself, above every area, or a target reported where it is defined
            if (used.isEmpty()) {
                result.findings.append({shown, link.item.line,
                                        QStringLiteral("%1 links %2, which is in no area of the order").arg(link.owner, name)});
                continue;
            }
            if (!order.mayUse(ownerArea, used))
                result.findings.append({shown, link.item.line, QStringLiteral("%1 links %2: %3").arg(link.owner, name, steps(ownerArea, used))});
        }
    }
    return result;
}
