/*
 * Checks NoteList, which holds the ordered notes, the current note and the opened note identifiers
 * over a storage from NotesFixture. Each test builds a list, watches its signals with QSignalSpy
 * and drives its methods in a set order. Edits of the list (insert, move, rename, text taken from
 * a file, removal) stay silent until announceChange is called. Selection signals fire only when
 * the selection really changes. Lent text is returned to the note that lent it, found by
 * identifier rather than by position.
 */
#include "support/NotesFixture.h"

#include "notes/model/NoteList.h"

#include <QSignalSpy>

namespace {
Note note(const QString &filename, const QString &text = QString())
{
    // A fixed moment serves as both times, so notes built here differ only in identifier, text and
    // filename.
    const QDateTime at(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    return Note{QUuid::createUuid(), text, at, at, filename};
}
} // namespace

class TestNoteList : public QObject
{
    Q_OBJECT

private slots:
    void changesAreToldOnceWhole()
    {
        NotesFixture f;
        NoteList list(*f.storage);
        QSignalSpy many(&list, &NoteList::notesChanged);
        QSignalSpy one(&list, &NoteList::noteChanged);

        const Note a = note("a.md", "A"), b = note("b.md", "B"), c = note("c.md", "C");
        list.setNotes({a, b});
        list.insert(0, c);
        // After insert(0, c) the order is c, a, b; moving index 0 to 2 gives a, b, c, so index 1
        // is b when it is renamed and given outside text.
        list.move(0, 2);
        list.setFilename(1, "bee.md");
        Note outside = b;
        outside.content = NoteContent(QStringLiteral("B from elsewhere"));
        outside.filename = "ignored.md";
        // Only the content crosses over: the identifier stays b's and the filename stays bee.md,
        // as the checks below show.
        list.takeText(1, outside);
        QVERIFY(list.remove(a.id));
        // Removing an identifier that is already gone reports false and changes nothing.
        QVERIFY(!list.remove(a.id));
        // None of the changes above emitted anything; telling listeners is left to announceChange.
        QCOMPARE(many.count(), 0);
        QCOMPARE(one.count(), 0);

        QCOMPARE(fileNames(list.notes()), QStringList({"bee.md", "c.md"}));
        // The note took the file's text and kept its own name and identity.
        QCOMPARE(list.at(0).id, b.id);
        QCOMPARE(list.at(0).content.toString(), QStringLiteral("B from elsewhere"));

        // Without an identifier the whole list is announced; with one, only noteChanged fires,
        // carrying that identifier.
        list.announceChange();
        QCOMPARE(many.count(), 1);
        list.announceChange(b.id);
        QCOMPARE(many.count(), 1);
        QCOMPARE(one.count(), 1);
        QCOMPARE(one.at(0).at(0).value<QUuid>(), b.id);
    }

    void selectionIsToldOnlyWhenItChanges()
    {
        NotesFixture f;
        NoteList list(*f.storage);
        const Note a = note("a.md", "A"), b = note("b.md", "B");
        list.setNotes({a, b});
        QSignalSpy current(&list, &NoteList::currentNoteChanged);
        QSignalSpy open(&list, &NoteList::openNoteIDsChanged);

        list.setCurrentNote(a);
        list.setCurrentNote(a);
        // Setting the same note twice emits once.
        QCOMPARE(current.count(), 1);
        list.addOpened(a.id);
        list.addOpened(a.id);
        list.setOpenNoteIDs({a.id});
        // Two adds of the same identifier and a setOpenNoteIDs with the list already held emit
        // once in all.
        QCOMPARE(open.count(), 1);
        QCOMPARE(list.openNoteIDs(), QList<QUuid>({a.id}));

        // A rename of another note leaves the selection alone; the current
        // note's own rename is told.
        list.followRename(b.id, "other.md");
        QCOMPARE(current.count(), 1);
        list.followRename(a.id, "alpha.md");
        QCOMPARE(current.count(), 2);
        QCOMPARE(list.currentNote()->filename, QStringLiteral("alpha.md"));
    }

    void outsideTextIsToldOnlyWithItsChange()
    {
        NotesFixture f;
        NoteList list(*f.storage);
        const Note a = note("a.md", "A"), b = note("b.md", "B");
        list.setNotes({a, b});
        QSignalSpy current(&list, &NoteList::currentNoteChanged);

        list.setCurrentNote(a);
        Note outside = a;
        outside.content = NoteContent(QStringLiteral("A from elsewhere"));
        list.setCurrentNote(outside, true);
        list.setCurrentNote(b);
        // An edit of the current note is never outside text.
        list.setCurrentText(QStringLiteral("B, typed"), QDateTime::currentDateTime());
        list.announceCurrentNote();
        QList<bool> told;
        for (const QList<QVariant> &args : std::as_const(current))
            told.append(args.at(0).toBool());
        // Four emissions in all; only the one from setCurrentNote(outside, true) carries true, and
        // b's typed text never sets the flag.
        QCOMPARE(told, QList<bool>({false, true, false, false}));
    }

    void selectionFollowsTheListItStandsIn()
    {
        NotesFixture f;
        NoteList list(*f.storage);
        const Note a = note("a.md"), b = note("b.md"), c = note("c.md");
        list.setNotes({a, b, c});
        list.setOpenNoteIDs({a.id, c.id, b.id});
        list.setCurrentNote(c);

        // The current note and one opened note leave: the first listed
        // note becomes current and is recorded as opened after the others.
        list.setNotes({b});
        // c has left, so b, the first listed note, becomes current; a and c leave the opened
        // identifiers.
        list.keepSelectionListed();
        QCOMPARE(list.currentNote()->id, b.id);
        QCOMPARE(list.openNoteIDs(), QList<QUuid>({b.id}));

        list.setNotes({a, b});
        list.setOpenNoteIDs({});
        // The current note b is still listed and stays; with nothing opened, it is added to the
        // opened identifiers.
        list.keepSelectionListed();
        QCOMPARE(list.currentNote()->id, b.id);
        QCOMPARE(list.openNoteIDs(), QList<QUuid>({b.id}));

        list.setNotes({});
        // With no notes there is no current note and nothing opened.
        list.keepSelectionListed();
        QVERIFY(!list.currentNote());
        QVERIFY(list.openNoteIDs().isEmpty());
    }

    void lentTextComesBackToItsOwnNoteOnly()
    {
        NotesFixture f;
        NoteList list(*f.storage);
        const Note a = note("a.md", "A"), b = note("b.md", "B");
        list.setNotes({a, b});
        list.setCurrentNote(b);
        QSignalSpy any(&list, &NoteList::currentNoteChanged);
        QSignalSpy many(&list, &NoteList::notesChanged);

        list.lendCurrentContent();
        QVERIFY(list.currentNote()->content.toString().isEmpty());
        // Lending empties the text of both the current note and its list entry at index 1.
        QVERIFY(list.at(1).content.toString().isEmpty());
        list.returnCurrentContent(QStringLiteral("B, edited"));
        QCOMPARE(list.currentNote()->content.toString(), QStringLiteral("B, edited"));
        QCOMPARE(list.at(1).content.toString(), QStringLiteral("B, edited"));

        // The note moved while its text was lent: the entry now at its old
        // place belongs to another note and keeps its text.
        list.lendCurrentContent();
        // b moves to index 0 and a takes index 1 while b's text is out.
        list.move(1, 0);
        list.returnCurrentContent(QStringLiteral("B, again"));
        QCOMPARE(list.at(1).id, a.id);
        QCOMPARE(list.at(1).content.toString(), QStringLiteral("A"));
        QCOMPARE(list.currentNote()->content.toString(), QStringLiteral("B, again"));
        // A second return without a lend changes nothing.
        list.returnCurrentContent(QStringLiteral("stray"));
        QCOMPARE(list.currentNote()->content.toString(), QStringLiteral("B, again"));
        // Lending, returning and moving emit neither signal.
        QCOMPARE(any.count(), 0);
        QCOMPARE(many.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestNoteList)
#include "tst_notelist.moc"
