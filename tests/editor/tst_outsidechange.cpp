// Another program changes the note open in the editor: the text is
// replaced, and the caret, the selection and the scroll position stay where
// they were in the text.
#include "EditorHarness.h"
#include "../notes/NotesFixture.h"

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
    QTest::newRow("caret inside a part that went") << QByteArray("keep this and that") << QByteArray("keep that")
                                                   << 8 << 8 << 7 << 7; // "keep th|at"
    QTest::newRow("selection around the change")
        << QByteArray("# Title\nbody text\nend") << QByteArray("# Title\nbody words\nend") << 8 << 21 << 8 << 22;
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
