/*
 * Qt Test cases for SidebarFilter. `visiblePositions` turns a note list, a search text and a sort
 * key into the positions of the notes shown, in display order. `query` normalises a search,
 * `canReorder` decides whether rows may be dragged, and `droppedNoteId` reads a dropped payload.
 * Several tests reuse one filter across calls, so its kept analysis must follow edited texts and
 * reused identifiers. One test checks the search against `LocalizedText::standardContains` in each
 * locale that CollationSamples supplies.
 */
#include "app/sidebar/SidebarFilter.h"
#include "support/CollationSamples.h"
#include "text/LocalizedText.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QTimeZone>

namespace {
// Every note is created at this instant, and only the minutes offset moves its modification time,
// so last-edited order is set by those offsets alone.
const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

// Each call makes a fresh identifier, so two notes with equal text stay distinct, while ties in
// modification time are still possible.
Note note(const QString &content, int minutes = 0)
{
    return Note{QUuid::createUuid(), content, base, base.addSecs(minutes * 60), QString()};
}

QStringList titles(const QList<Note> &notes)
{
    QStringList list;
    for (const Note &n : notes)
        list << n.title();
    return list;
}

// The notes that the filter shows, in their order.
QList<Note> visibleNotes(SidebarFilter &filter, const QList<Note> &notes, const QString &search, const QString &sort)
{
    QList<Note> shown;
    // The filter returns indices into `notes`, not copies, so this maps them back in the order
    // given.
    for (qsizetype at : filter.visiblePositions(notes, search, sort))
        shown << notes.at(at);
    return shown;
}

QList<QUuid> ids(const QList<Note> &notes)
{
    QList<QUuid> list;
    for (const Note &n : notes)
        list << n.id;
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
        QTest::newRow("empty search, manual") << "" << "manual" << all;
        QTest::newRow("only spaces shows all") << "  \t " << "manual" << all;
        // Sort keys are matched exactly: "Title" with a capital letter is unknown and leaves the
        // list order.
        QTest::newRow("unknown sort keeps list order") << "" << "Title" << all;
        // Surrounding spaces are trimmed, and "Plans" is found through its body "meet at the cafe"
        // rather than its title.
        QTest::newRow("accent and case ignored, content match listed")
            << " CAFE " << "manual" << QStringList{"Café 10", "cafe 2", "Plans"};
        QTest::newRow("sharp s") << "strasse" << "manual" << QStringList{"Straße"};
        QTest::newRow("title of an empty note") << "untit" << "manual" << QStringList{"Untitled"};
        QTest::newRow("no match") << "zebra" << "manual" << QStringList{};
        // Only the "Plans" body holds "cafe" followed directly by a line break. In "cafe 2\n" a
        // digit comes first, so that note is left out.
        QTest::newRow("line break is not trimmed") << "cafe\n" << "manual" << QStringList{"Plans"};
        // Numbers compare by value, so "cafe 2" comes before "Café 10" even though "1" sorts
        // before "2" as text.
        QTest::newRow("title order, numbers by value")
            << "" << "title" << QStringList{"cafe 2", "Café 10", "Groceries", "Plans", "Straße", "Untitled"};
        QTest::newRow("filtered then by title") << "café" << "title" << QStringList{"cafe 2", "Café 10", "Plans"};
        // Groceries (9 minutes) is newest. Café 10, cafe 2 and Plans tie at 5 and keep list order,
        // as do Straße and the empty note at 1.
        QTest::newRow("last edited, newest first, ties in list order")
            << "" << "lastEdited" << QStringList{"Groceries", "Café 10", "cafe 2", "Plans", "Straße", "Untitled"};
    }

    void filterAndSort()
    {
        QFETCH(QString, search);
        QFETCH(QString, sort);
        QFETCH(QStringList, expected);
        // The first note's title drops its heading marker, and the empty note is titled
        // "Untitled", as the expected lists show.
        const QList<Note> notes = {note("# Café 10\nbeans", 5),  note("cafe 2\n", 5),
                                   note("Groceries\nmilk", 9),   note("Straße\n", 1),
                                   note("", 1),                  note("Plans\nmeet at the cafe\nbring bread", 5)};
        SidebarFilter filter;
        QCOMPARE(titles(visibleNotes(filter, notes, search, sort)), expected);
        // The same answer again, now from the kept analysis.
        QCOMPARE(titles(visibleNotes(filter, notes, search, sort)), expected);
    }

    void editedNoteIsSearchedAgain()
    {
        SidebarFilter filter;
        QList<Note> notes = {note("alpha\nnothing here"), note("beta\nriver")};
        // Sorting by title first analyses titles only; the search then needs the texts too.
        QCOMPARE(titles(visibleNotes(filter, notes, "", "title")), QStringList({"alpha", "beta"}));
        // The same filter now needs body text that the title sort did not analyse.
        QCOMPARE(titles(visibleNotes(filter, notes, "river", "manual")), QStringList{"beta"});
        // The identifier stays the same while the text changes, so a stale kept analysis would
        // still find "beta".
        notes[0].content = notes[0].content.toString() + QStringLiteral(" by the river");
        notes[1].content = QStringLiteral("beta\n");
        QCOMPARE(titles(visibleNotes(filter, notes, "river", "manual")), QStringList{"alpha"});
        // A new note with a reused identifier but other text.
        notes[1] = Note{notes[1].id, QStringLiteral("gamma river"), base, base, QString()};
        // The search ignores case, and the single-line text "gamma river" is both title and body.
        QCOMPARE(titles(visibleNotes(filter, notes, "RIVER", "manual")), QStringList({"alpha", "gamma river"}));
    }

    void manyNotesAnalysedInParallelGiveTheSameAnswer()
    {
        QList<Note> notes;
        // Every seventh note (0, 7, …, 595) mentions "naïve", which gives 86 matches; with the
        // accent ignored they are found by "NAIVE".
        for (int i = 0; i < 600; ++i)
            notes << note(QStringLiteral("Note %1\n%2").arg(i).arg(i % 7 == 0 ? "naïve idea" : "plain text"));
        SidebarFilter filter;
        const QList<Note> found = visibleNotes(filter, notes, "NAIVE", "title");
        QCOMPARE(found.size(), 86);
        QCOMPARE(found.first().title(), QStringLiteral("Note 0"));
        QCOMPARE(found.at(1).title(), QStringLiteral("Note 7"));
        // Titles sort by number value, so "Note 595" is last. A plain text order would end with
        // "Note 98".
        QCOMPARE(found.last().title(), QStringLiteral("Note 595"));
    }

    // The sidebar's search gives exactly the notes that a plain string search
    // of each title, else each text, finds, in locales whose collation has
    // contractions, prefix rules, expansions or ignorable punctuation.
    void searchEqualsPlainStringSearch_data()
    {
        CollationSamples::addLocaleRows();
    }

    void searchEqualsPlainStringSearch()
    {
        QFETCH(QString, locale);
        // The default locale is saved so it can be restored both on failure and at the end.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // A fixed seed keeps the random texts and queries the same on every run.
        QRandomGenerator rng(7);
        QList<Note> notes;
        QStringList texts = {u"Plain garden notes"_qs, u"# Straße\nDie Strasse am Markt"_qs, u"Café au lait"_qs,
                             u"Cafe\u0301 au lait"_qs, u"Chata a chalupa"_qs, u"Haandbog"_qs, u"コーヒー"_qs,
                             u"ภาษาไทย เกม"_qs, u"DIYARBAKIR ıi İI"_qs, u"gar\u00ADden"_qs, u"a b-c"_qs,
                             u"ﬁle Ｆｕｌｌ 한국어"_qs, QString(), u"\uFEFFgarden party"_qs,
                             u"\uFEFFgarden party"_qs};
        for (int i = 0; i < 60; ++i)
            texts << CollationSamples::randomText(rng, 1, 24);
        // Half the notes hold their text as UTF-8, as notes read from files do.
        for (const QString &text : texts) {
            notes << note(text);
            if (notes.size() % 2 == 0)
                notes.last().content = notes.last().content.compacted();
        }
        // Long notes, so that matches lie past the first few hundred weights.
        for (int i = 0; i < 4; ++i)
            notes << note(QStringLiteral("lorem ipsum ").repeated(300) + CollationSamples::randomText(rng, 10, 40));

        QStringList queries = {u"a"_qs, u"e"_qs, u"garden"_qs, u"strasse"_qs, u"café"_qs, u"cafe"_qs, u"c"_qs,
                               u"h"_qs, u"ch"_qs, u"aa"_qs, u"å"_qs, u"ー"_qs, u"コ"_qs, u"ก"_qs, u"เ"_qs, u"i"_qs,
                               u"ı"_qs, u"I"_qs, u"fi"_qs, u"full"_qs, u"\u00AD"_qs, u"\u200D"_qs, u"\u0301"_qs,
                               u"a b"_qs, u"ab"_qs, u"-"_qs, u"b-c"_qs, u"bc"_qs, u"untitled"_qs, u"👍"_qs,
                               u"🏽"_qs, u"ss"_qs, u"ß"_qs, u"l"_qs, u"4"_qs, u"東"_qs, u"한"_qs, u"\u1100"_qs};
        for (int i = 0; i < 40; ++i)
            queries << CollationSamples::randomSlice(rng, texts.at(int(rng.bounded(texts.size()))));
        for (int i = 0; i < 10; ++i)
            queries << CollationSamples::randomText(rng, 1, 2);

        SidebarFilter filter;
        for (const QString &search : queries) {
            // The expected set comes from the normalised query, and an empty query means every
            // note.
            const QString q = SidebarFilter::query(search);
            QList<Note> expected;
            if (q.isEmpty()) {
                expected = notes;
            } else {
                // A note is expected when its title or its full text contains the query, the same
                // rule the filter must follow.
                for (const Note &n : notes)
                    if (LocalizedText::standardContains(n.title(), q)
                        || LocalizedText::standardContains(n.content.toString(), q))
                        expected << n;
            }
            const QList<Note> found = visibleNotes(filter, notes, search, u"manual"_qs);
            // Identifiers are compared in order, and manual sort keeps list order, so `expected`
            // is already in display order.
            if (ids(found) != ids(expected)) {
                QStringList missing, extra;
                for (const Note &n : expected)
                    if (!ids(found).contains(n.id))
                        missing << n.content.toString().left(80);
                for (const Note &n : found)
                    if (!ids(expected).contains(n.id))
                        extra << n.content.toString().left(80);
                // QFAIL returns from this function at once, so the locale has to be restored
                // before it.
                QLocale::setDefault(before);
                QFAIL(qPrintable(u"query \"%1\": missing %2, extra %3"_qs.arg(search, missing.join(u" | "),
                                                                               extra.join(u" | "))));
            }
        }
        QLocale::setDefault(before);
    }

    void reorderPermission_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("manual, empty") << "" << "manual" << true;
        // An unknown sort key behaves as manual, so reordering is allowed.
        QTest::newRow("unknown sort, empty") << "" << "byColour" << true;
        // A search of spaces still shows every note but blocks reordering, because the raw text is
        // not empty.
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
        // Only the first dropped text is read, and anything after it is ignored.
        QTest::newRow("only the first counts") << QStringList{id, "junk"} << true;
        QTest::newRow("first is junk") << QStringList{"junk", id} << false;
        QTest::newRow("nothing dropped") << QStringList{} << false;
        QTest::newRow("empty text") << QStringList{""} << false;
        // Only the bare form is accepted; the braced form is refused.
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

// The tests need no widgets, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(TestSidebarFilter)
#include "tst_sidebarfilter.moc"
