#pragma once

#include <QString>

#include <optional>

// Copies one note file when the notes move to another folder; the error's
// description, or none when copied. This plain one copies with QFile.
// NotesFolderChange copies through the one installed through
// Installed<const NoteFileCopy>, else through this one, so a copy can be
// made to fail or come out different (a disk that fills up halfway, a drive
// that garbles) without such a disk. One uninstalls itself when it goes away.
class NoteFileCopy
{
public:
    virtual ~NoteFileCopy();

    virtual std::optional<QString> copy(const QString &source, const QString &destination) const;
};
