/*
 * Holds one window's note list, its current note and its opened identifiers. List edits emit
 * nothing until announceChange(), while the selection and opened-note operations emit as they
 * change. The current note is a separate UTF-16 copy. setCurrentText() and returnCurrentContent()
 * copy its text back into its list entry, found by identifier or by a remembered position.
 */
#include "notes/model/NoteList.h"

#include "notes/storage/FileStorageService.h"

#include <utility>

NoteList::NoteList(FileStorageService &storage, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
{
}

// This is a linear walk that returns the first match, so duplicate identifiers resolve to the
// earliest position.
int NoteList::indexOf(const QUuid &id) const
{
    for (int i = 0; i < m_notes.size(); ++i)
        if (m_notes.at(i).id == id)
            return i;
    return -1;
}

// ---------------------------------------------------------------- the list

void NoteList::setNotes(QList<Note> notes)
{
    m_notes = std::move(notes);
}

void NoteList::insert(qsizetype i, const Note &note)
{
    m_notes.insert(i, note);
}

bool NoteList::remove(const QUuid &id)
{
    // removeIf returns how many notes were removed, so every duplicate of `id` goes, and a result
    // of zero means none was listed.
    return m_notes.removeIf([&](const Note &n) { return n.id == id; }) > 0;
}

void NoteList::move(qsizetype from, qsizetype to)
{
    // Both positions must be valid; after the move the note stands at `to`, and the notes in
    // between shift by one.
    m_notes.move(from, to);
}

void NoteList::setFilename(qsizetype i, const QString &filename)
{
    m_notes[i].filename = filename;
}

void NoteList::setContent(qsizetype i, const NoteContent &content)
{
    m_notes[i].content = content;
}

void NoteList::takeText(qsizetype i, const Note &file)
{
    Note &note = m_notes[i];
    note.content = file.content;
    note.byteOrderMark = file.byteOrderMark;
    note.modifiedAt = file.modifiedAt;
}

void NoteList::announceChange(std::optional<QUuid> changedInPlace)
{
    if (changedInPlace)
        emit noteChanged(*changedInPlace);
    else
        emit notesChanged();
}

void NoteList::writeIndex()
{
    m_storage.writeIndex(m_notes); // a failure is ignored; the next change writes it again
}

// ---------------------------------------------------------------- the selection

void NoteList::setCurrentNote(std::optional<Note> note, bool tookOutsideText)
{
    // An unchanged selection emits nothing. Notes compare by operator==, which compares file name
    // and text after NFC normalization.
    if (m_currentNote.has_value() == note.has_value() && (!note || *m_currentNote == *note))
        return;
    const std::optional<QUuid> previous = m_currentNote ? std::optional<QUuid>(m_currentNote->id) : std::nullopt;
    m_currentNote = std::move(note);
    if (m_currentNote)
        m_currentNote->content = m_currentNote->content.toString(); // the editor works on UTF-16
    // This runs only when another note, or none, replaces the previous one; re-setting the same
    // note leaves its list entry untouched.
    if (previous && (!m_currentNote || m_currentNote->id != *previous)) {
        // The note left the editor: its list entry goes back to the compact form.
        const int i = indexOf(*previous);
        if (i >= 0 && !m_notes.at(i).content.isUtf8())
            m_notes[i].content = m_notes.at(i).content.compacted();
    }
    emit currentNoteChanged(tookOutsideText);
}

int NoteList::setCurrentText(const QString &text, const QDateTime &modifiedAt)
{
    if (!m_currentNote)
        return -1;
    m_currentNote->content = text;
    m_currentNote->modifiedAt = modifiedAt;
    // The entry is overwritten whole by identifier, so any other field the current copy carries
    // goes into the list too.
    const int i = indexOf(m_currentNote->id);
    if (i >= 0)
        m_notes[i] = *m_currentNote;
    return i;
}

void NoteList::announceCurrentNote()
{
    emit currentNoteChanged(false);
}

void NoteList::followRename(const QUuid &id, const QString &filename)
{
    if (!m_currentNote || m_currentNote->id != id)
        return;
    // This goes through setCurrentNote() so the change is emitted. The list entry's own file name
    // is not changed here.
    Note current = *m_currentNote;
    current.filename = filename;
    setCurrentNote(current);
}

void NoteList::lendCurrentContent()
{
    if (!m_currentNote)
        return;
    // The position is remembered so that returnCurrentContent() needs no lookup. It is checked
    // again there, since the list may change while the text is lent.
    m_lentID = m_currentNote->id;
    m_lentIndex = indexOf(m_currentNote->id);
    m_currentNote->content = NoteContent();
    if (m_lentIndex >= 0)
        m_notes[m_lentIndex].content = NoteContent();
}

void NoteList::returnCurrentContent(const QString &text)
{
    // The exchange ends the loan first, so a second return, or a return without a loan, does
    // nothing.
    const std::optional<QUuid> id = std::exchange(m_lentID, std::nullopt);
    if (!id)
        return;
    if (m_currentNote && m_currentNote->id == *id)
        m_currentNote->content = text;
    // The remembered position is used only while it is in range and still holds the lent note.
    if (m_lentIndex >= 0 && m_lentIndex < m_notes.size() && m_notes.at(m_lentIndex).id == *id)
        m_notes[m_lentIndex].content = text;
}

void NoteList::setOpenNoteIDs(QList<QUuid> ids)
{
    // Equal lists emit nothing.
    if (ids == m_openNoteIDs)
        return;
    m_openNoteIDs = std::move(ids);
    emit openNoteIDsChanged();
}

void NoteList::addOpened(const QUuid &id)
{
    if (m_openNoteIDs.contains(id))
        return;
    // The new list is built as a copy and set through setOpenNoteIDs(), so openNoteIDsChanged()
    // fires once.
    QList<QUuid> open = m_openNoteIDs;
    open.append(id);
    setOpenNoteIDs(open);
}

QList<Note> NoteList::openNotes() const
{
    QList<Note> result;
    for (const QUuid &id : m_openNoteIDs) {
        const int i = indexOf(id);
        if (i >= 0)
            result.append(m_notes.at(i));
    }
    return result;
}

void NoteList::keepSelectionListed()
{
    std::optional<Note> current;
    // The selection follows its identifier to its current list entry, taking up any text a merge
    // gave it. If the note left the list, the top note is chosen, and an empty list clears the
    // selection.
    if (m_currentNote) {
        const int i = indexOf(m_currentNote->id);
        if (i >= 0)
            current = m_notes.at(i);
    }
    if (!current && !m_notes.isEmpty())
        current = m_notes.first();
    setCurrentNote(current);

    // Opened identifiers keep their order but drop notes that left, and the current note is
    // appended if missing. For example, with open [A, B], B removed and C current, the result is
    // [A, C].
    QList<QUuid> open;
    for (const QUuid &id : std::as_const(m_openNoteIDs))
        if (indexOf(id) >= 0)
            open.append(id);
    if (m_currentNote && !open.contains(m_currentNote->id))
        open.append(m_currentNote->id);
    setOpenNoteIDs(open);
}
