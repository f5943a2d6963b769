#pragma once

#include "notes/model/Note.h"
#include "text/LocalizedText.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVector>

#include <deque>
#include <optional>
#include <vector>

// What the sidebar lists, and the reorder rules that follow from it.
//
// The sidebar asks for its visible notes whenever the notes model changes,
// which is on every keystroke in the editor. A search tests every note's
// title and text with LocalizedText::Matcher, which makes the texts'
// collation weights as it reads them and hands the few notes whose weights
// hold the query's to ICU's string search, so nothing per note is kept for
// searching. Sorting by title keeps each note's title sort key, tied to the
// exact content it was made from (the content is held, so an unchanged
// note still shares its buffer and is recognised by it).
class SidebarFilter
{
public:
    // The notes to show: those whose title, else whose content, contains the
    // trimmed search (ignoring case and diacritics), in list order, then
    // ordered by the stored sort ("title", "lastEdited"; any other text keeps
    // list order). The search is taken as typed.
    QList<Note> visibleNotes(const QList<Note> &notes, const QString &search, const QString &sortRaw);
    // The same notes as their positions in `notes`, which is what the
    // sidebar keeps: nothing of a note is copied.
    std::vector<qsizetype> visiblePositions(const QList<Note> &notes, const QString &search, const QString &sortRaw);
    // The same, when all that changed in `notes` since the last call is the
    // text of the notes `edited`, each still at its place: with the same
    // search, only those are searched again (anything else searches all).
    std::vector<qsizetype> visiblePositionsAfterEdits(const QList<Note> &notes, const QString &search,
                                                      const QString &sortRaw, const QSet<QUuid> &edited);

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
        QByteArray titleSortKey;
    };
    static bool isMatch(LocalizedText::Matcher &matcher, const Note &note);
    // The positions whose notes the last search found, in list order.
    std::vector<qsizetype> positionsFound() const;
    std::vector<qsizetype> inSortOrder(const QList<Note> &notes, std::vector<qsizetype> positions,
                                       const QString &sortRaw);
    // Up-to-date title sort keys of the notes at `positions`, each at its
    // note's position (the others are null).
    QVector<const QByteArray *> titleSortKeys(const QList<Note> &notes, const std::vector<qsizetype> &positions);
    static QList<Note> sortedByTitle(const QList<Note> &notes, const QVector<const QByteArray *> &keys);

    // What the last search found, note by note (by position in its list),
    // with the search and the locale it was made in.
    struct Found {
        QString query;
        QString locale;
        std::vector<char> flags;
    } m_found;
    QHash<QUuid, Entry> m_entries;
    std::deque<Entry> m_strays; // entries of notes that repeat an identifier
};
