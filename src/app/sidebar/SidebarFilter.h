#pragma once

#include "notes/storage/Note.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

// What the sidebar lists, and the reorder rules that follow from it.
//
// A search tests each note's text, else its title, with
// LocalizedText::Matcher, which makes the texts' collation weights as it
// reads them and hands the few notes whose weights hold the query's to ICU's
// string search, so nothing per note is kept for searching. Sorting by title
// keeps each note's title sort key, made again only when the title changed.
class SidebarFilter
{
public:
    // The positions in `notes` of the notes to show: those whose title, else
    // whose content, contains the trimmed search (ignoring case and
    // diacritics), in list order, then ordered by the stored sort ("title",
    // "lastEdited"; any other text keeps list order). The search is taken as
    // typed.
    std::vector<qsizetype> visiblePositions(const QList<Note> &notes, const QString &search, const QString &sortRaw);
    // Whether the note is listed under a query (trimmed, not empty).
    static bool matches(const Note &note, const QString &query);
    // Whether note `a`, at position `aAt` of the list, is shown above note
    // `b`, at `bAt`, in the order `sortRaw`: by title in the locale's
    // natural order (numbers by value, case ignored), or newest modifiedAt
    // first, ties (and any other order) in list order.
    bool isBefore(const Note &a, qsizetype aAt, const Note &b, qsizetype bAt, const QString &sortRaw);
    // Whether `sortRaw` orders the notes other than in list order.
    static bool sorts(const QString &sortRaw);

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
    // The title sort key of the note, made again when its title changed.
    QByteArray titleSortKey(const Note &note);
    // The title sort keys of the notes at `positions`, in that order.
    QList<QByteArray> titleSortKeys(const QList<Note> &notes, const std::vector<qsizetype> &positions);

    struct TitleKey {
        QString title;
        QByteArray key;
    };
    QHash<QUuid, TitleKey> m_titleKeys;
};
