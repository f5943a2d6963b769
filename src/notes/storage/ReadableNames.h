#pragma once

#include "notes/storage/FolderCase.h"
#include "notes/storage/Note.h"

#include <QString>

#include <functional>
#include <optional>

// The readable file names of notes: the stem a note's first line asks for,
// names shortened to fit a folder entry, the first free name of a series
// ("Plans.md", "Plans 2.md", ...), and, for one notes folder, whether a
// note's file already carries its readable name and which name it should
// move to. It names files and moves none: FileStorageService applies the
// names it gives.
class ReadableNames
{
public:
    // The names of the notes folder `folder`, compared as `folderCase` says.
    ReadableNames(QString folder, FolderCase folderCase);

    // Whether a file whose stem is `current` already carries the readable
    // stem `desired`: the same stem, or a numbered one ("Plans 2") while the
    // plain name belongs to another file. `taken`, when given, answers
    // whether an entry of a name exists; else the folder is asked.
    bool matches(const QString &current, const QString &desired,
                 const std::function<bool(const QString &)> &taken = {}) const;
    // The name the note's file should have now; none when its name is right
    // (or it has no file). `consulted` hears every name whose presence in the
    // folder the answer depends on; `taken` as for matches().
    std::optional<QString> renameTarget(const Note &note, const std::function<void(const QString &)> &consulted = {},
                                        const std::function<bool(const QString &)> &taken = {}) const;

    // The file-name stem (no extension) a note's text asks for; never empty.
    static QString readableFileName(const QString &text);

    // The longest name of a folder entry, in bytes of its UTF-8 form.
    static constexpr qsizetype maxNameBytes = 255;
    // `base` followed by `tail`, the base shortened at a character (grapheme
    // cluster) boundary so that the whole name fits maxNameBytes.
    static QString fittedName(const QString &base, const QString &tail);

    // The first free name among `wanted`, then its stem + " 2" + extension,
    // " 3", ... ("Untitled.md", "Untitled 2.md"; "x." gives "x 2."). The stem
    // is shortened where a name would not fit. `isTaken` decides.
    static QString freeFileName(const QString &wanted, const std::function<bool(const QString &)> &isTaken);
    // The same for names made of `base`, `middle` and `suffix`: base + middle
    // + suffix, then base + middle + " 2" + suffix, ...; only the base is
    // shortened, so `middle` and `suffix` always stand whole.
    static QString freeFileName(const QString &base, const QString &middle, const QString &suffix,
                                const std::function<bool(const QString &)> &isTaken);
    // The same, where a name is taken when an entry of that name exists in `folder`.
    static QString freeFileName(const QString &wanted, const QString &folder);

private:
    QString path(const QString &name) const;

    QString m_folder;
    FolderCase m_folderCase;
};
