// Another program changes the note open in the editor: the text is
// replaced, and the caret, the selection and the scroll position stay where
// they were in the text.
#include "EditorHarness.h"
#include "support/NotesFixture.h"

#include "editor/EditorView.h"

#include <QScrollBar>

namespace {

struct Open {
    NotesFixture f;
    std::unique_ptr<NotesManager> notes;
    std::unique_ptr<EditorView> editor;

    explicit Open(const QByteArray &text)
    {
        f.write(u"Note.md"_qs, text, 60);
        f.write(u"Other.md"_qs, "Other note", 120);
        notes = std::make_unique<NotesManager>(*f.storage);
        for (const Note &n : notes->notes())
            if (n.filename == u"Note.md"_qs)
                notes->select(n);
        editor = std::make_unique<EditorView>(*notes);
        editor->resize(800, 600);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        editor->textView()->setFocus();
    }
    ~Open() { editor.reset(); }
    QTextCursor cursor() const { return editor->textView()->textCursor(); }
    void select(int anchor, int position)
    {
        QTextCursor c = cursor();
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        editor->textView()->setTextCursor(c);
    }
    // Another program writes the file; the folder is merged.
    void changeOutside(const QByteArray &text)
    {
        f.write(u"Note.md"_qs, text, 0);
        notes->reconcileWithDisk();
        QCOMPARE(editor->coordinator()->textWithoutGhost(), QString::fromUtf8(text));
    }
};

} // namespace

class TestOutsideChange : public QObject
{
    Q_OBJECT
private slots:
    void selectionKeepsItsPlaceInTheText_data();
    void selectionKeepsItsPlaceInTheText();
    void caretKeepsLineAndColumnAfterAClash_data();
    void caretKeepsLineAndColumnAfterAClash();
    void scrollPositionStays();
    void switchingNotesStillStartsAtTheTop();
};

void TestOutsideChange::selectionKeepsItsPlaceInTheText_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("anchor"); // document positions (one per line break)
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("newAnchor");
    QTest::addColumn<int>("newPosition");

    QTest::newRow("change after the caret") << QByteArray("alpha beta gamma") << QByteArray("alpha beta GAMMA!")
                                            << 6 << 6 << 6 << 6;
    QTest::newRow("text added before the caret")
        << QByteArray("alpha beta gamma") << QByteArray("new alpha beta gamma") << 6 << 6 << 10 << 10;
    QTest::newRow("selection, lines added above")
        << QByteArray("one\ntwo\nthree") << QByteArray("zero\none\ntwo\nthree") << 4 << 7 << 9 << 12;
    QTest::newRow("lines removed above, CRLF")
        << QByteArray("a\r\nb\r\nc\r\nd") << QByteArray("c\r\nd") << 6 << 6 << 2 << 2;
    QTest::newRow("caret inside the changed part")
        << QByteArray("alpha beta gamma") << QByteArray("alpha BETTER gamma") << 8 << 8 << 8 << 8;
    // Column 8 of the line, which is still there: "keep tha|t".
    QTest::newRow("caret inside a part that went") << QByteArray("keep this and that") << QByteArray("keep that")
                                                   << 8 << 8 << 8 << 8;
    QTest::newRow("selection around the change")
        << QByteArray("# Title\nbody text\nend") << QByteArray("# Title\nbody words\nend") << 8 << 21 << 8 << 22;
    // The caret right after text that went, with a change further on (a
    // checkout that also restores the last line break): it stays at the end
    // of its line, not three characters on in the next one.
    QTest::newRow("text before the caret went, more changed after it")
        << QByteArray("line ONE\nline TWOAAA\nline THREE") << QByteArray("line ONE\nline TWO\nline THREE\n") << 20
        << 20 << 17 << 17;
    QTest::newRow("caret at the start edge of the change")
        << QByteArray("alpha beta gamma") << QByteArray("alpha BETTER gamma") << 6 << 6 << 6 << 6;
    QTest::newRow("caret at the end edge: same column in the new part")
        << QByteArray("alpha beta gamma") << QByteArray("alpha BETTER gamma") << 10 << 10 << 10 << 10;
    QTest::newRow("caret inside a line of the change that got shorter")
        << QByteArray("one\ntwo X\nthree") << QByteArray("one\nTWO\nfour lines\nthree") << 8 << 8 << 7 << 7;
    QTest::newRow("caret on a later line of the change")
        << QByteArray("a\nXX\nYYY\nb") << QByteArray("a\nX\nZZZZ\nb") << 7 << 7 << 6 << 6;
    QTest::newRow("caret on a line the change no longer has")
        << QByteArray("top\nx\ny\nz end") << QByteArray("top\nq end") << 8 << 8 << 5 << 5;
    QTest::newRow("CRLF: caret right after text that went")
        << QByteArray("one\r\ntwoAAA\r\nthree") << QByteArray("one\r\ntwo\r\nthree\r\n") << 10 << 10 << 7 << 7;
    QTest::newRow("selection from before the change into it")
        << QByteArray("intro\nkeep X here\nend") << QByteArray("intro\nKEEP\nend!") << 2 << 12 << 2 << 10;
    // A caret in a line that another program shortened keeps its column
    // in that line, clamped to the line's new end: not the end of the
    // changed stretch, which would put the next key inside "abXj".
    QTest::newRow("caret past the end of a shortened line")
        << QByteArray("l1\nabcdefghij\nl3\n") << QByteArray("l1\nabXj\nl3\n") << 11 << 11 << 7 << 7;
    // The caret's line lost its text: it goes to the end of the line that
    // now stands there ("l3"), not into the middle of it.
    QTest::newRow("caret in a line that went")
        << QByteArray("l1\nl2 text\nl3\n") << QByteArray("l1\nl3\n") << 6 << 6 << 5 << 5;
}

void TestOutsideChange::selectionKeepsItsPlaceInTheText()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(int, newAnchor);
    QFETCH(int, newPosition);
    Open o(before);
    o.select(anchor, position);
    o.changeOutside(after);
    QCOMPARE(o.cursor().anchor(), newAnchor);
    QCOMPARE(o.cursor().position(), newPosition);
    QVERIFY(o.notes->dirtyIDs().isEmpty()); // taking the change is no edit
    // The next key lands at the caret.
    o.select(newPosition, newPosition);
    QTest::keyClicks(o.editor->textView(), u"Z"_qs);
    QString expected = QString::fromUtf8(after);
    expected.insert(o.editor->coordinator()->mirror().rawPosition(*o.editor->textView()->document(), newPosition),
                    u'Z');
    QCOMPARE(o.notes->currentNote()->content.toString(), expected);
}

void TestOutsideChange::caretKeepsLineAndColumnAfterAClash_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("caret"); // where the user types, unsaved
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("theirs"); // what another program writes meanwhile
    QTest::addColumn<int>("newCaret");

    const QByteArray lines("line 1\nline 2\nline 3\nline 4\nline 5");
    // Line 3 (index 3) column 16 has only 6 characters now: its end.
    QTest::newRow("lines around the caret changed") << lines << 27 << u" w001 w002"_qs
                                                    << QByteArray("line 1\nline 2\nline 3 changed by other program\n"
                                                                  "line 4\nline 5 changed too")
                                                    << 52;
    QTest::newRow("line and column kept where both exist")
        << lines << 6 << u" w001"_qs << QByteArray("LINE 1 and more\nline 2\nline 3\nline 4\nline 5!") << 11;
    QTest::newRow("their text has fewer lines: its end")
        << lines << 34 << u"w"_qs << QByteArray("only one line") << 13;
}

void TestOutsideChange::caretKeepsLineAndColumnAfterAClash()
{
    QFETCH(QByteArray, before);
    QFETCH(int, caret);
    QFETCH(QString, typed);
    QFETCH(QByteArray, theirs);
    QFETCH(int, newCaret);
    Open o(before);
    o.select(caret, caret);
    QTest::keyClicks(o.editor->textView(), typed);
    QString mine = QString::fromUtf8(before);
    mine.insert(caret, typed);
    QCOMPARE(o.notes->currentNote()->content.toString(), mine);
    QVERIFY(o.notes->dirtyIDs().contains(o.notes->currentNote()->id)); // not written yet

    o.changeOutside(theirs); // a clash: the user's text goes to a conflict copy
    bool kept = false;
    for (const Note &n : o.notes->notes())
        kept = kept || (n.filename.contains(u"conflict"_qs) && n.content.toString() == mine);
    QVERIFY(kept);
    QCOMPARE(o.cursor().anchor(), newCaret);
    QCOMPARE(o.cursor().position(), newCaret);

    // Typing goes on at the caret.
    QTest::keyClicks(o.editor->textView(), u" w003"_qs);
    QString expected = QString::fromUtf8(theirs);
    expected.insert(newCaret, u" w003"_qs);
    QCOMPARE(o.notes->currentNote()->content.toString(), expected);
}

void TestOutsideChange::scrollPositionStays()
{
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "Line " + QByteArray::number(i) + " of a long note\n";
    Open o(text);
    QScrollBar *bar = o.editor->textView()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 2000);
    const QTextBlock middle = o.editor->textView()->document()->findBlockByNumber(100);
    o.select(middle.position() + 3, middle.position() + 3);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    QVERIFY(scrolled > 0);

    o.changeOutside(text + "One more line from elsewhere\n");
    QCOMPARE(bar->value(), scrolled);
    QCOMPARE(o.cursor().position(), middle.position() + 3);
}

void TestOutsideChange::switchingNotesStillStartsAtTheTop()
{
    Open o("Note text\nsecond line");
    o.select(12, 12);
    for (const Note &n : o.notes->notes())
        if (n.filename == u"Other.md"_qs)
            o.notes->select(n);
    QCOMPARE(o.editor->coordinator()->textWithoutGhost(), u"Other note"_qs);
    QCOMPARE(o.cursor().position(), 0);
    QCOMPARE(o.editor->textView()->verticalScrollBar()->value(), 0);
}

QTEST_MAIN(TestOutsideChange)
#include "tst_outsidechange.moc"
