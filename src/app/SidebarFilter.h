#pragma once

#include "notes/Note.h"
#include "platform/LocalizedText.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVector>

#include <deque>
#include <optional>

// What the sidebar lists, and the reorder rules that follow from it.
//
// The sidebar asks for its visible notes whenever the notes model changes,
// which is on every keystroke in the editor. A search over 10,000 notes by
// ICU string search costs ~700 ms, so this object keeps, per note, the title,
// the title's sort key and the primary collation weights of title and
// content, tied to the exact content string they were made from (the
// QString is held, so an unchanged note still shares its buffer and is
// recognised by pointer). Only notes whose content changed are analysed
// again; the weights rule out most notes without a string search, and the
// string search still decides every note they let through, so results are
// exactly those of a search of every note.
class SidebarFilter
{
public:
    // The notes to show: those whose title, else whose content, contains the
    // trimmed search (ignoring case and diacritics), in list order, then
    // ordered by the stored sort ("title", "lastEdited"; any other text keeps
    // list order). The search is taken as typed.
    QList<Note> visibleNotes(const QList<Note> &notes, const QString &search, const QString &sortRaw);

    // Stable: newest modifiedAt first, equal times keep list order.
    static QList<Note> sortedByLastEdited(const QList<Note> &notes);
    // Stable: ascending by title in the locale's natural order (numbers by
    // value, case ignored); equal titles keep list order.
    static QList<Note> sortedByTitle(const QList<Note> &notes);

    // Rows may be dragged to reorder only in manual order (or an unknown
    // stored order) and only while the search is empty as typed.
    static bool canReorder(const QString &search, const QString &sortRaw);
    // The note identifier a drop carries: the first dropped text parsed as a
    // UUID (with or without braces); none when nothing was dropped or the
    // first text is anything else.
    static std::optional<QUuid> droppedNoteId(const QStringList &texts);
    // The search with spaces and tabs (not line breaks) trimmed from both ends.
    static QString query(const QString &search);

private:
    struct Entry {
        NoteContent content; // held so the buffer identity stays meaningful
        QString text;        // the content as UTF-16, made with its weights
        QString title;
        QByteArray titleSortKey;
        LocalizedText::PrimaryKeys titleKeys;
        LocalizedText::PrimaryKeys contentKeys; // made when first searched
        bool hasContentKeys = false;
    };
    static Entry analyse(const Note &note, bool withContent);
    // Up-to-date entries for notes, in the same order; withContent: with
    // the content's weights.
    QVector<const Entry *> entries(const QList<Note> &notes, bool withContent);
    static QList<Note> sortedByTitle(const QList<Note> &notes, const QVector<const Entry *> &entries);

    QHash<QUuid, Entry> m_entries;
    std::deque<Entry> m_strays; // entries of notes that repeat an identifier
};
