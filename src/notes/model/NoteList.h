#pragma once

#include "notes/storage/Note.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class FileStorageService;

// The notes of one main window in display order, the note open in the
// editor and the notes opened in this window, with the index file that
// records the order.
//
// The one owner of the three: the edits, the saves, the folder passes and
// the one-time renaming all change them through the operations below. A
// change of the list is made quietly and told once it is whole, by
// announceChange(): a folder pass that removes, renames and adds notes is
// announced once. The selection is told as it changes.
//
// Lookups by identifier take the first note with that identifier, and cost
// a walk of the list.
//
// Main thread only. Signals are emitted after the state changed.
class NoteList : public QObject
{
    Q_OBJECT
public:
    explicit NoteList(FileStorageService &storage, QObject *parent = nullptr);

    // ---- the list
    // All notes in display order; index 0 is the top of the list.
    const QList<Note> &notes() const { return m_notes; }
    qsizetype size() const { return m_notes.size(); }
    bool isEmpty() const { return m_notes.isEmpty(); }
    const Note &at(qsizetype i) const { return m_notes.at(i); }
    // Position of the first note with identifier `id`; -1 when none.
    int indexOf(const QUuid &id) const;

    // Quiet changes; announceChange() tells them.
    void setNotes(QList<Note> notes);
    void insert(qsizetype i, const Note &note);
    // Removes every note with identifier `id`; whether one was removed.
    bool remove(const QUuid &id);
    // The note at `from` moves so that it stands at `to` afterwards.
    void move(qsizetype from, qsizetype to);
    void setFilename(qsizetype i, const QString &filename);
    // The note at `i` holds `content` in another form (the bytes written
    // for it): a change that nobody needs to hear of.
    void setContent(qsizetype i, const NoteContent &content);
    // The note at `i` takes the text and modification time of `file`
    // (the note as its file now holds it); it keeps its identifier,
    // creation time and file name.
    void takeText(qsizetype i, const Note &file);

    // Tells of the changes made since the last announcement: noteChanged()
    // when only note `changedInPlace` changed where it stands, else
    // notesChanged().
    void announceChange(std::optional<QUuid> changedInPlace = std::nullopt);
    // Writes the index file from the list. A failure is ignored; the next
    // change writes it again.
    void writeIndex();

    // ---- the selection
    // The note open in the editor: a copy of the note with its identifier in
    // notes(), held as UTF-16 text for the editor.
    const std::optional<Note> &currentNote() const { return m_currentNote; }
    // Makes `note` the current note (or none), telling it when it differs.
    // `tookOutsideText`: the note took another program's text in place of
    // edits not yet written (they went to a conflict copy).
    void setCurrentNote(std::optional<Note> note, bool tookOutsideText = false);
    // The current note and its entry in the list take the editor's text and
    // the time of the edit, quietly; the position of that entry, -1 when the
    // current note is not listed (or there is none).
    int setCurrentText(const QString &text, const QDateTime &modifiedAt);
    // Tells that the current note changed in place (its text).
    void announceCurrentNote();
    // The note open in the editor follows its file's new name.
    void followRename(const QUuid &id, const QString &filename);

    // Around an edit that the editor makes in place in the very text the
    // list holds: the list lets go of the current note's text before it and
    // takes the new text after it, without announcing anything.
    void lendCurrentContent();
    void returnCurrentContent(const QString &text);

    // Notes opened in this window, in opening order, without repeats.
    const QList<QUuid> &openNoteIDs() const { return m_openNoteIDs; }
    void setOpenNoteIDs(QList<QUuid> ids);
    // Records note `id` as opened when it is not yet.
    void addOpened(const QUuid &id);
    // For each id of openNoteIDs() in order, its note; ids without one are
    // skipped.
    QList<Note> openNotes() const;

    // After the list changed under the selection: the current note is one
    // of the list (the first when it left, none when the list is empty), and
    // only listed notes count as opened.
    void keepSelectionListed();

    // ---- passes over the list
    // A folder pass that walks the list by position marks it for as long as
    // it runs (an event loop may run inside it); work that would insert or
    // remove notes waits while it is marked.
    void beginWalk() { ++m_walks; }
    void endWalk() { --m_walks; }
    bool isBeingWalked() const { return m_walks > 0; }

signals:
    // The list changed: notes came, went or moved, or more than one changed.
    void notesChanged();
    // Note `id` changed where it stands (its text, time or file name), and
    // nothing else in the list did.
    void noteChanged(const QUuid &id);
    // `tookOutsideText`: as given to setCurrentNote().
    void currentNoteChanged(bool tookOutsideText);
    void openNoteIDsChanged();

private:
    FileStorageService &m_storage;
    QList<Note> m_notes;
    std::optional<Note> m_currentNote;
    QList<QUuid> m_openNoteIDs;
    // The note whose text is lent to the editor, and its place in the list.
    std::optional<QUuid> m_lentID;
    int m_lentIndex = -1;
    int m_walks = 0;
};
