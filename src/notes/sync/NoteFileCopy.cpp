/*
 * The plain note-file copier, which copies with QFile and removes itself from Installed when it is
 * destroyed.
 */
#include "notes/sync/NoteFileCopy.h"

#include "platform/Installed.h"

#include <QFile>

NoteFileCopy::~NoteFileCopy()
{
    Installed<const NoteFileCopy>::forget(this);
}

std::optional<QString> NoteFileCopy::copy(const QString &source, const QString &destination) const
{
    QFile file(source);
    if (!file.copy(destination))
        return file.errorString();
    return std::nullopt;
}
