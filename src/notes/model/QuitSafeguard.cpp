/*
 * Runs the last flush before a window closes and turns its outcome into alerts. mayClose() loops:
 * each pass calls flushBeforeQuit() again. When nothing is lost, it tells the user once about any
 * newly kept recovery copies and may reveal them. When text is lost, a critical alert lets the
 * user try again (next pass), go back (false) or quit anyway (true).
 */
#include "notes/model/QuitSafeguard.h"

#include "notes/model/NotesManager.h"
#include "platform/DesktopOpener.h"
#include "platform/Dialogs.h"

#include <QFileInfo>

// mayClose() reads an alert's answer as the index of these titles in its buttons list, so a
// title's place in that list fixes what its answer means.
const char *const QuitSafeguard::okButton = "OK";
const char *const QuitSafeguard::showButton = "Show Recovered Notes";
const char *const QuitSafeguard::tryAgainButton = "Try Again";
const char *const QuitSafeguard::cancelButton = "Cancel";
const char *const QuitSafeguard::loseButton = "Quit and Lose Unsaved Text";

namespace {

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// "“Ideas” could not be saved" or "3 notes could not be saved".
QString couldNotSave(const QStringList &titles)
{
    // One title comes out quoted; any other count gives the number, e.g. three titles give "3
    // notes could not be saved".
    if (titles.size() == 1)
        return quoted(titles.first()) + QStringLiteral(" could not be saved");
    return QStringLiteral("%1 notes could not be saved").arg(titles.size());
}

// Each item becomes its own bullet line, joined by newlines with none at the end.
QString lines(const QStringList &items)
{
    QStringList result;
    for (const QString &item : items)
        result.append(QStringLiteral("\u2022 ") + item);
    return result.join(QLatin1Char('\n'));
}

} // namespace

bool QuitSafeguard::mayClose(NotesManager &notes)
{
    // Only "Try Again" goes round again, and then the flush runs afresh, so notes written
    // meanwhile drop out.
    for (;;) {
        const NotesManager::QuitFlush flush = notes.flushBeforeQuit();
        if (flush.lost.isEmpty()) {
            // Told once: a second close after the same flush has nothing new.
            const bool anyNew = std::any_of(flush.kept.cbegin(), flush.kept.cend(),
                                            [](const NotesManager::QuitFlush::Kept &k) { return k.isNew; });
            // Nothing was lost and every kept copy was already reported, so the window closes
            // without an alert.
            if (!anyNew)
                return true;
            QStringList titles;
            QStringList files;
            QStringList paths;
            QStringList folders; // where they really went, each once
            for (const NotesManager::QuitFlush::Kept &kept : flush.kept) {
                titles.append(kept.title);
                files.append(QFileInfo(kept.path).fileName());
                paths.append(kept.path);
                const QString folder = QFileInfo(kept.path).absolutePath();
                if (!folders.contains(folder))
                    folders.append(folder);
            }
            // In one folder, the files by name; in several, each by its path.
            const QStringList listed = folders.size() == 1 ? files : paths;
            // With one folder, that folder is named and only file names are listed; with several,
            // the full paths are listed.
            const QString where = folders.size() == 1 ? quoted(folders.first()) : QStringLiteral("these files");
            AlertRequest told;
            told.style = AlertRequest::Style::Warning;
            told.message = couldNotSave(titles) + QStringLiteral(" in the notes folder");
            told.informativeText =
                QStringLiteral("Vellomar kept %1 in %2:\n\n%3\n\nMove %4 back into your notes folder once it works again.")
                    .arg(titles.size() == 1 ? QStringLiteral("the text") : QStringLiteral("their text"),
                         where, lines(listed),
                         titles.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
            told.buttons = {QString::fromLatin1(okButton), QString::fromLatin1(showButton)};
            told.cancelButton = 0;
            // Index 1 is the show button. Whichever files were listed, the file manager gets the
            // full paths.
            if (Dialogs::current().alert(told) == 1)
                DesktopOpener::revealFiles(paths);
            return true;
        }

        QStringList titles;
        for (const Note &note : flush.lost)
            titles.append(quoted(note.title()));
        AlertRequest failed;
        failed.style = AlertRequest::Style::Critical;
        // The entries of titles are already quoted, and couldNotSave() quotes a single title
        // itself, so one note passes its bare title; for more, only the count is used.
        failed.message = couldNotSave(titles.size() == 1 ? QStringList{flush.lost.first().title()} : titles);
        failed.informativeText =
            QStringLiteral("Vellomar could not write %1 to the notes folder, nor keep a copy in %2: %3\n\n%4\n\n"
                           "If you quit now, the unsaved text is lost.")
                .arg(titles.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                     quoted(flush.lostFolder), flush.error, lines(titles));
        failed.buttons = {QString::fromLatin1(tryAgainButton), QString::fromLatin1(cancelButton),
                          QString::fromLatin1(loseButton)};
        failed.destructiveButton = 2;
        failed.cancelButton = 1;
        switch (Dialogs::current().alert(failed)) {
        case 0:
            continue;
        case 2:
            return true;
        // This covers index 1 (Cancel, also the dialog's cancel button) and any other answer.
        default:
            return false; // back to the notes; nothing is quit
        }
    }
}
