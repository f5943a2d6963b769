#pragma once

#include "export/ExportFormat.h"
#include "notes/storage/Note.h"

#include <QList>
#include <QString>

// Writes notes to places the user picks: one note as Markdown or PDF (the
// save panel's file-type switch picks the format), or every note as
// Markdown files into a folder, each under a name free in that folder.
// Works on snapshots of the notes; changes no note and no index entry.
// Panels and alerts go through Dialogs::current().
namespace ExportService {

// Save panel with the format switch, then writes the note; "Export Failed"
// when the write fails. A cancelled panel does nothing.
void exportNote(const Note &note);
// Folder panel, then every note as Markdown under a free name; one
// "Export Failed" alert with the count when any write failed.
void exportAllNotes(const QList<Note> &notes);
// Writes one note: Markdown atomically (the text exactly as held, as
// UTF-8), or the PDF in the editor's typeface settings with one plain
// write. True when the file was written.
bool write(const Note &note, const QString &path, Format format);

} // namespace ExportService
