/*
 * Switches the application to another notes folder, optionally moving the note files there.
 * changeNotesFolder() asks for a folder through chooseFolder(), then asks whether to move or use
 * the folder as it is. It then calls storage.prepareNotesFolderChange(). When moving, copyNotes()
 * copies every file listed by markdownFiles() under a name from freeFileName(), verifies each copy
 * and restores its times. Only if every file succeeded are the sources removed, and only then is
 * storage.changeNotesFolder() called, along with the names that changed. Any failure removes this
 * run's copies and leaves the storage on the old folder.
 */
#include "notes/sync/NotesFolderChange.h"

#include "notes/sync/NoteFileCopy.h"
#include "notes/storage/ReadableNames.h"
#include "platform/Dialogs.h"
#include "platform/Installed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::optional<QString> copyFile(const QString &source, const QString &destination)
{
    // The fallback used when no copier is installed. It is built once and lives for the whole
    // program.
    static const NoteFileCopy plain;
    return Installed<const NoteFileCopy>::current(plain).copy(source, destination);
}

struct ReadResult {
    QByteArray data;
    std::optional<QString> error;
};

// The error is checked after readAll(), so a read that fails partway counts as a failure rather
// than as short data.
ReadResult readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    ReadResult result{file.readAll(), std::nullopt};
    if (file.error() != QFileDevice::NoError)
        result.error = file.errorString();
    return result;
}

// The path written the same way for both sides of a comparison: absolute,
// with "." and ".." resolved and no trailing separator.
QString standardized(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QStringList NotesFolderChange::markdownFiles(const QString &folder)
{
    QStringList files;
    QDir dir(folder);
    // Unsorted: the order in which the file system lists the entries.
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        // The extension is compared in lower case, so "Plan.MD" counts as a note.
        if (FileStorageService::pathExtension(name).toLower() != QLatin1String("md"))
            continue;
        const QString path = dir.filePath(name);
        struct stat st {};
        // lstat() does not follow links, so a symbolic link to a note file is not S_ISREG and is
        // left out.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.append(path);
    }
    return files;
}

QString NotesFolderChange::freeFileName(const QString &name, const QString &folder)
{
    return QDir(folder).filePath(ReadableNames::freeFileName(name, folder));
}

std::optional<QString> NotesFolderChange::chooseFolder(const QString &title, const QString &message, const QString &prompt,
                                                       FileStorageService &storage)
{
    OpenPanelRequest request;
    request.canChooseDirectories = true;
    request.canChooseFiles = false;
    request.canCreateDirectories = true;
    request.title = title;
    request.message = message;
    request.prompt = prompt;
    // absolutePath() of the notes folder's QFileInfo is the folder that contains it, so the panel
    // opens one level above the notes.
    request.directory = QFileInfo(storage.notesDirectory()).absolutePath();
    std::optional<QString> chosen = Dialogs::current().openPanel(request);
    // An empty answer is treated like a cancel.
    if (chosen && chosen->isEmpty())
        return std::nullopt;
    return chosen;
}

NotesFolderChange::CopyResult NotesFolderChange::copyNotes(const QString &from, const QString &to)
{
    CopyResult result;
    QStringList copiesMade;
    QStringList movedSources;

    for (const QString &source : markdownFiles(from)) {
        const QString name = QFileInfo(source).fileName();
        // The free name is looked up against `to` as it stands, including copies made earlier in
        // this run. For example, if `to` already holds "Plans.md", the copy becomes "Plans 2.md",
        // and renamed records Plans.md -> Plans 2.md.
        const QString destination = freeFileName(name, to);
        // The times before anything reads the file: the sidebar orders notes
        // by them, so the copy takes them over.
        struct stat times {};
        // The times are taken before the copy and the reads, because reading the source would
        // update its access time.
        const bool haveTimes = ::stat(QFile::encodeName(source).constData(), &times) == 0;
        if (const std::optional<QString> error = copyFile(source, destination)) {
            result.failures.append(name + QStringLiteral(": ") + *error);
            continue;
        }
        // The copy is recorded before it is verified, so a copy that later fails the comparison is
        // still removed on rollback.
        copiesMade.append(destination);

        // Read both back and compare byte for byte.
        const ReadResult original = readWhole(source);
        const ReadResult copy = readWhole(destination);
        if (original.error || copy.error) {
            result.failures.append(name + QStringLiteral(": ") + (original.error ? *original.error : *copy.error));
            continue;
        }
        if (original.data != copy.data) {
            result.failures.append(name + QStringLiteral(": ") + QStringLiteral("The file couldn\u2019t be saved."));
            continue;
        }
        // The times are set only on a copy that matched byte for byte. If the times could not be
        // read, the copy keeps the times of its creation.
        if (haveTimes) {
            const struct timespec accessAndModification[2] = {times.st_atim, times.st_mtim};
            ::utimensat(AT_FDCWD, QFile::encodeName(destination).constData(), accessAndModification, 0);
        }
        movedSources.append(source);
        const QString newName = QFileInfo(destination).fileName();
        if (newName != name)
            result.renamed.insert(name, newName);
    }

    // Sources are removed only after every file has passed, so a single failure leaves `from`
    // untouched.
    if (!result.failures.isEmpty()) {
        // All or nothing: the new folder gets back what it held before.
        for (const QString &copy : std::as_const(copiesMade))
            QFile::remove(copy);
        result.renamed.clear();
        return result;
    }
    for (const QString &source : std::as_const(movedSources))
        QFile::remove(source); // a source that cannot be removed stays behind
    return result;
}

void NotesFolderChange::changeNotesFolder(FileStorageService &storage)
{
    const std::optional<QString> chosen =
        chooseFolder(QStringLiteral("Choose Notes Folder"),
                     QStringLiteral("Choose where Vellomar keeps your notes. Dropbox and Nextcloud folders work."),
                     QStringLiteral("Use This Folder"), storage);
    if (!chosen)
        return;
    const QString current = storage.notesDirectory();
    // Both paths are standardized so that "~/Notes/" and "~/Notes/." compare equal to "~/Notes".
    // Choosing the current folder again does nothing.
    if (standardized(*chosen) == standardized(current))
        return;

    const qsizetype count = markdownFiles(current).size();
    AlertRequest ask;
    ask.style = AlertRequest::Style::Warning;
    ask.message = QStringLiteral("Use \u201C") + QFileInfo(standardized(*chosen)).fileName()
        + QStringLiteral("\u201D for your notes?");
    if (count > 0) {
        ask.informativeText = QStringLiteral("Move your ") + QString::number(count) + QStringLiteral(" note")
            + (count == 1 ? QString() : QStringLiteral("s"))
            + QStringLiteral(" there, or keep them where they are and use the notes already in that folder.");
        ask.buttons = {QStringLiteral("Move My Notes There"), QStringLiteral("Use That Folder As It Is"),
                       QStringLiteral("Cancel")};
    } else {
        ask.informativeText = QStringLiteral("Notes in that folder will appear in Vellomar.");
        ask.buttons = {QStringLiteral("Use That Folder As It Is"), QStringLiteral("Cancel")};
    }
    const int answer = Dialogs::current().alert(ask);
    bool move = false;
    // Button indexes follow the buttons list. With notes, 0 means move, 1 means use as is, and
    // anything else (Cancel or a closed alert) stops. Without notes, only 0 goes on.
    if (count > 0) {
        if (answer == 0)
            move = true;
        else if (answer != 1)
            return;
    } else if (answer != 0) {
        return;
    }

    // This runs before any file is copied. If the move then fails, the function returns without
    // calling changeNotesFolder().
    storage.prepareNotesFolderChange();

    QHash<QString, QString> renamed;
    if (move) {
        const CopyResult copied = copyNotes(current, *chosen);
        // Any failure keeps the current folder. The alert lists each file's "name: error" line.
        if (!copied.failures.isEmpty()) {
            AlertRequest failed;
            failed.style = AlertRequest::Style::Warning;
            failed.message = QStringLiteral("Your notes were not moved");
            failed.informativeText =
                QStringLiteral("Vellomar keeps using the current folder. These notes could not be copied:\n")
                + copied.failures.join(QLatin1Char('\n'));
            Dialogs::current().alert(failed);
            return;
        }
        renamed = copied.renamed;
    }

    // When the folder is used as it is, `renamed` stays empty.
    storage.changeNotesFolder(*chosen, renamed);
}
