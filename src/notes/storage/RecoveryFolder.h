#pragma once

#include <QByteArray>
#include <QString>

// Where the text of notes goes that could not be written to the notes folder
// when the application quits: "Recovered" in the application's data folder
// (normally ~/.local/share/Vellomar/Recovered). Each note becomes a file
// named like the note, made free with the usual numbering; nothing there is
// ever overwritten.
class RecoveryFolder
{
public:
    struct Outcome {
        QString path;  // the file written; empty when nothing was written
        QString error; // a readable description when nothing was written
        QString folder; // where it was written, or was to be
        bool written() const { return !path.isEmpty(); }
    };

    static QString path();
    // Writes `bytes` to a new file named like `filename` (".md" when it has
    // no name), creating the folder when needed.
    static Outcome write(const QString &filename, const QByteArray &bytes);
    // The same in another folder.
    static Outcome writeIn(const QString &folder, const QString &filename, const QByteArray &bytes);

private:
    static Outcome writeInFolder(const QString &folder, const QString &filename, const QByteArray &bytes);
};
