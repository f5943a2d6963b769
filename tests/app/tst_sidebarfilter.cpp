/*
 * Checks how SidebarFilter decides which notes the sidebar lists. visibleNotes trims spaces and
 * tabs from the search and matches titles and contents ignoring case and accents. It then sorts by
 * "title" or "lastEdited", and any other sort value keeps list order. The filter keeps its
 * per-note analysis between calls, so the tests repeat calls and edit notes to show that the kept
 * analysis follows content changes. canReorder and droppedNoteId are checked as plain functions.
 */
#include "app/SidebarFilter.h"

#include <QTest>
#include <QTimeZone>

namespace {
// A fixed base time makes the modification order depend only on the minutes passed to note().
const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

Note note(const QString &content, int minutes = 0)
{
    // Each note gets a fresh id and is created at base, then modified the given number of minutes
    // later.
    return Note{QUuid::createUuid(), content, base, base.addSecs(minutes * 60), QString()};
}

QStringList titles(const QList<Note> &notes)
{
    QStringList list;
    for (const Note &n : notes)
        list << n.title();
    return list;
}
} // namespace

class TestSidebarFilter : public QObject
{
    Q_OBJECT
private slots:
    void filterAndSort_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("expected");
        // List order: Café 10, cafe 2, Groceries, Straße, Untitled (empty), Plans (mentions café in its body).
        const QStringList all = {"Café 10", "cafe 2", "Groceries", "Straße", "Untitled", "Plans"};
        // The sort keys are "manual", "title" and "lastEdited". The case-changed "Title" is
        // unknown and keeps list order.
        QTest::newRow("empty search, manual") << "" << "manual" << all;
        QTest::newRow("only spaces shows all") << "  \t " << "manual" << all;
        QTest::newRow("unknown sort keeps list order") << "" << "Title" << all;
        QTest::newRow("accent and case ignored, content match listed")
            << " CAFE " << "manual" << QStringList{"Café 10", "cafe 2", "Plans"};
        QTest::newRow("sharp s") << "strasse" << "manual" << QStringList{"Straße"};
        QTest::newRow("title of an empty note") << "untit" << "manual" << QStringList{"Untitled"};
        QTest::newRow("no match") << "zebra" << "manual" << QStringList{};
        // The newline survives the trim, so only Plans, whose body holds "cafe\n", matches. "cafe
        // 2\n" has a space after "cafe", and Café 10's "Café" is followed by " 10".
        QTest::newRow("line break is not trimmed") << "cafe\n" << "manual" << QStringList{"Plans"};
        // "cafe 2" comes before "Café 10" because 2 < 10 by value and case is ignored.
        QTest::newRow("title order, numbers by value")
            << "" << "title" << QStringList{"cafe 2", "Café 10", "Groceries", "Plans", "Straße", "Untitled"};
        QTest::newRow("filtered then by title") << "café" << "title" << QStringList{"cafe 2", "Café 10", "Plans"};
        // Groceries is at 9 minutes. Café 10, cafe 2 and Plans tie at 5 and keep list order.
        // Straße and Untitled are at 1.
        QTest::newRow("last edited, newest first, ties in list order")
            << "" << "lastEdited" << QStringList{"Groceries", "Café 10", "cafe 2", "Plans", "Straße", "Untitled"};
    }

    void filterAndSort()
    {
        QFETCH(QString, search);
        QFETCH(QString, sort);
        QFETCH(QStringList, expected);
        const QList<Note> notes = {note("# Café 10\nbeans", 5),  note("cafe 2\n", 5),
                                   note("Groceries\nmilk", 9),   note("Straße\n", 1),
                                   note("", 1),                  note("Plans\nmeet at the cafe\nbring bread", 5)};
        SidebarFilter filter;
        QCOMPARE(titles(filter.visibleNotes(notes, search, sort)), expected);
        // The same answer again, now from the kept analysis.
        QCOMPARE(titles(filter.visibleNotes(notes, search, sort)), expected);
    }

    void editedNoteIsSearchedAgain()
    {
        SidebarFilter filter;
        QList<Note> notes = {note("alpha\nnothing here"), note("beta\nriver")};
        // Sorting by title first analyses titles only; the search then needs the texts too.
        QCOMPARE(titles(filter.visibleNotes(notes, "", "title")), QStringList({"alpha", "beta"}));
        QCOMPARE(titles(filter.visibleNotes(notes, "river", "manual")), QStringList{"beta"});
        notes[0].content = notes[0].content.toString() + QStringLiteral(" by the river");
        notes[1].content = QStringLiteral("beta\n");
        // Both notes changed content under the same ids, so the kept analysis must be redone:
        // "river" moves from beta to alpha.
        QCOMPARE(titles(filter.visibleNotes(notes, "river", "manual")), QStringList{"alpha"});
        // A new note with a reused identifier but other text.
        notes[1] = Note{notes[1].id, QStringLiteral("gamma river"), base, base, QString()};
        QCOMPARE(titles(filter.visibleNotes(notes, "RIVER", "manual")), QStringList({"alpha", "gamma river"}));
    }

    void manyNotesAnalysedInParallelGiveTheSameAnswer()
    {
        QList<Note> notes;
        for (int i = 0; i < 600; ++i)
            notes << note(QStringLiteral("Note %1\n%2").arg(i).arg(i % 7 == 0 ? "naïve idea" : "plain text"));
        SidebarFilter filter;
        const QList<Note> found = filter.visibleNotes(notes, "NAIVE", "title");
        // 595 = 7 × 85, so the matches are i = 0, 7, … 595, which makes 85 + 1 = 86, and title
        // order puts them by number value.
        QCOMPARE(found.size(), 86);
        QCOMPARE(found.first().title(), QStringLiteral("Note 0"));
        QCOMPARE(found.at(1).title(), QStringLiteral("Note 7"));
        QCOMPARE(found.last().title(), QStringLiteral("Note 595"));
    }

    void reorderPermission_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("manual, empty") << "" << "manual" << true;
        // Any sort other than title or last edited counts as manual order.
        QTest::newRow("unknown sort, empty") << "" << "byColour" << true;
        // Unlike filtering, reordering wants a truly empty search: a single space already forbids
        // it.
        QTest::newRow("manual, spaces") << " " << "manual" << false;
        QTest::newRow("title") << "" << "title" << false;
        QTest::newRow("last edited") << "" << "lastEdited" << false;
    }

    void reorderPermission()
    {
        QFETCH(QString, search);
        QFETCH(QString, sort);
        QFETCH(bool, allowed);
        QCOMPARE(SidebarFilter::canReorder(search, sort), allowed);
    }

    void droppedPayload_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("accepted");
        const QString id = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        QTest::newRow("upper case uuid") << QStringList{id} << true;
        QTest::newRow("lower case uuid") << QStringList{id.toLower()} << true;
        QTest::newRow("only the first counts") << QStringList{id, "junk"} << true;
        QTest::newRow("first is junk") << QStringList{"junk", id} << false;
        QTest::newRow("nothing dropped") << QStringList{} << false;
        QTest::newRow("empty text") << QStringList{""} << false;
        QTest::newRow("braced") << QStringList{"{" + id + "}"} << false;
        QTest::newRow("prose") << QStringList{"a note about E621E1F8"} << false;
        QTest::newRow("zero uuid") << QStringList{"00000000-0000-0000-0000-000000000000"} << true;
    }

    void droppedPayload()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, accepted);
        const auto id = SidebarFilter::droppedNoteId(texts);
        QCOMPARE(id.has_value(), accepted);
        if (accepted)
            QCOMPARE(id->toString(QUuid::WithoutBraces), texts.first().toLower());
    }
};

QTEST_GUILESS_MAIN(TestSidebarFilter)
#include "tst_sidebarfilter.moc"
