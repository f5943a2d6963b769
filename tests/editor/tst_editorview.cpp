// The editor bound to a notes model: edits reach the note and its file byte
// for byte, a switch of note or an outside change replaces the text, and
// the settings restyle it live.
#include "EditorHarness.h"
#include "support/NotesFixture.h"

#include "editor/EditorView.h"
#include "export/FontResolver.h"
#include "suggestions/SuggestionHint.h"

namespace {

struct Bound {
    NotesFixture f;
    std::unique_ptr<NotesManager> notes;
    std::unique_ptr<EditorView> editor;

    explicit Bound(const EditorView::Options &options = {})
    {
        f.write(u"First.md"_qs, "# First\r\nline\xC2\xA0one\r\n");
        f.write(u"Second.md"_qs, "Second\rnote");
        notes = std::make_unique<NotesManager>(*f.storage);
        select(u"First.md"_qs);
        editor = std::make_unique<EditorView>(*notes, options);
        editor->resize(800, 600);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        editor->textView()->setFocus();
    }
    ~Bound()
    {
        editor.reset();
        Settings::shared().remove(SettingsKeys::fontSize);
        Settings::shared().remove(SettingsKeys::markdownRendering);
    }
    void select(const QString &file)
    {
        for (const Note &n : notes->notes())
            if (n.filename == file)
                notes->select(n);
    }
    QString shown() const { return editor->coordinator()->textWithoutGhost(); }
    int caret() const { return editor->textView()->textCursor().position(); }
};

const QString kFirst = u"# First\r\nline\u00A0one\r\n"_qs;

} // namespace

class tst_editorview : public QObject
{
    Q_OBJECT

private slots:
    void editReachesNoteAndFileByteForByte();
    void keystrokeChangesTheTextInPlace();
    void switchOfNoteReplacesTextCaretAtStart();
    void outsideChangeReplacesText();
    void settingsRestyleLive();
    void suggestionsNeedTheCapability();
    void scrollInsets();
};

void tst_editorview::editReachesNoteAndFileByteForByte()
{
    Bound b;
    QCOMPARE(b.shown(), kFirst);
    QCOMPARE(b.editor->content(), kFirst);
    QVERIFY(b.notes->dirtyIDs().isEmpty()); // opening is no edit
    QTextCursor c = b.editor->textView()->textCursor();
    c.setPosition(12); // after "line" (the document holds one character per line break)
    b.editor->textView()->setTextCursor(c);
    QTest::keyClicks(b.editor->textView(), u"s"_qs);
    QTest::keyClick(b.editor->textView(), Qt::Key_End);
    QTest::keyClick(b.editor->textView(), Qt::Key_Return);
    const QString edited = u"# First\r\nlines\u00A0one\r\n\r\n"_qs;
    QCOMPARE(b.notes->currentNote()->content.toString(), edited);
    QCOMPARE(b.editor->content(), edited);
    QTRY_COMPARE(b.f.read(u"First.md"_qs), edited.toUtf8());
}

void tst_editorview::keystrokeChangesTheTextInPlace()
{
    // A note long enough that a copy of it per key would matter, with mixed
    // line endings so that the mirror's own text differs from the document's.
    QByteArray bytes;
    for (int i = 0; bytes.size() < 64 * 1024; ++i)
        bytes += QByteArray("Line ") + QByteArray::number(i) + (i % 3 ? "\r\n" : "\n");
    Bound b;
    b.f.write(u"Long.md"_qs, bytes);
    b.notes->reconcileWithDisk();
    b.select(u"Long.md"_qs);
    QString before = b.shown();
    before.detach(); // a copy of its own: holding the editor's would make the next key copy it
    QCOMPARE(before.toUtf8(), bytes);

    // Typed over one character in the middle: the text keeps its length,
    // so a change made in place keeps the text's buffer.
    const int middle = b.editor->textView()->document()->characterCount() / 2;
    QTextCursor c = b.editor->textView()->textCursor();
    c.setPosition(middle);
    c.setPosition(middle + 1, QTextCursor::KeepAnchor);
    b.editor->textView()->setTextCursor(c);
    const QChar *buffer = b.editor->coordinator()->mirror().text().constData();
    QTest::keyClicks(b.editor->textView(), u"#"_qs);

    {
        const QString after = b.shown();
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.count(u'#'), 1);
        QVERIFY2(after.constData() == buffer, "the keystroke copied the whole note");
        // The model holds that very text, not a copy, and the note is dirty.
        QVERIFY(b.notes->currentNote()->content.sharesBufferWith(NoteContent(after)));
        const Note &listed = b.notes->notes().at(b.notes->notes().indexOf(*b.notes->currentNote()));
        QVERIFY(listed.content.sharesBufferWith(NoteContent(after)));
        QVERIFY(b.notes->dirtyIDs().contains(listed.id));
        QCOMPARE(b.editor->content(), after);
    }

    // Another key right after: still no copy, and the edit is saved as typed.
    QTest::keyClick(b.editor->textView(), Qt::Key_Left);
    c = b.editor->textView()->textCursor();
    c.setPosition(c.position() + 1, QTextCursor::KeepAnchor);
    b.editor->textView()->setTextCursor(c);
    QTest::keyClicks(b.editor->textView(), u"%"_qs);
    QVERIFY2(b.shown().constData() == buffer, "the second keystroke copied the whole note");
    QTRY_VERIFY(b.notes->dirtyIDs().isEmpty());
    QString expected = before;
    expected[b.editor->coordinator()->mirror().rawPosition(*b.editor->textView()->document(), middle)] = u'%';
    QCOMPARE(QString::fromUtf8(b.f.read(u"Long.md"_qs)), expected);
}

void tst_editorview::switchOfNoteReplacesTextCaretAtStart()
{
    Bound b;
    QTextCursor c = b.editor->textView()->textCursor();
    c.setPosition(5);
    b.editor->textView()->setTextCursor(c);
    b.select(u"Second.md"_qs);
    QCOMPARE(b.shown(), u"Second\rnote"_qs);
    QCOMPARE(b.caret(), 0);
    QVERIFY(!b.editor->textView()->document()->isUndoAvailable());
    // Switching wrote nothing into either note.
    QCOMPARE(b.f.read(u"Second.md"_qs), QByteArray("Second\rnote"));
    QVERIFY(b.notes->dirtyIDs().isEmpty());
    b.select(u"First.md"_qs);
    QCOMPARE(b.shown(), kFirst);
}

void tst_editorview::outsideChangeReplacesText()
{
    Bound b;
    QTextCursor c = b.editor->textView()->textCursor();
    c.setPosition(5);
    b.editor->textView()->setTextCursor(c);
    b.f.write(u"First.md"_qs, "# First\r\nchanged elsewhere\r\n", 0);
    b.notes->reconcileWithDisk();
    QTRY_COMPARE(b.shown(), u"# First\r\nchanged elsewhere\r\n"_qs);
    QCOMPARE(b.caret(), 5); // in the unchanged title, where it was
    QVERIFY(b.notes->dirtyIDs().isEmpty());
}

void tst_editorview::settingsRestyleLive()
{
    Bound b;
    auto *coordinator = b.editor->coordinator();
    QCOMPARE(coordinator->lastFontKey(), u"New York-17.0-md:true"_qs);
    QCOMPARE(logicalPixelSize(coordinator->formatAt(3).font()), 17 * 1.6);
    Settings::shared().setReal(SettingsKeys::fontSize, 20);
    QCOMPARE(coordinator->lastFontKey(), u"New York-20.0-md:true"_qs);
    QCOMPARE(logicalPixelSize(coordinator->formatAt(3).font()), 20 * 1.6);
    Settings::shared().setBoolean(SettingsKeys::markdownRendering, false);
    QCOMPARE(logicalPixelSize(coordinator->formatAt(3).font()), 20.0);
    QCOMPARE(coordinator->formatAt(0).foreground().color().alpha(), 255); // the "#" shows
    // Caret moves with Markdown off, then Markdown on again: the caret's
    // paragraph shows its marker until the caret leaves it.
    QTextCursor c = b.editor->textView()->textCursor();
    c.setPosition(3);
    b.editor->textView()->setTextCursor(c);
    Settings::shared().setBoolean(SettingsKeys::markdownRendering, true);
    QVERIFY(coordinator->formatAt(0).font().pixelSize() != 1);
    c.setPosition(10);
    b.editor->textView()->setTextCursor(c);
    QCOMPARE(coordinator->formatAt(0).font().pixelSize(), 1);
    Settings::shared().setBoolean(SettingsKeys::markdownRendering, false);
    // Only the suggestion mode changed: nothing is restyled.
    b.editor->textView()->grab();
    coordinator->resetParagraphsStyled();
    Settings::shared().setString(SettingsKeys::suggestionMode, u"eager"_qs);
    b.editor->textView()->grab();
    QCOMPARE(coordinator->paragraphsStyled(), 0);
    QCOMPARE(coordinator->parent().suggestionMode, SuggestionMode(SuggestionMode::eager));
    Settings::shared().remove(SettingsKeys::suggestionMode);
    QCOMPARE(b.shown(), kFirst);
}

void tst_editorview::suggestionsNeedTheCapability()
{
    Settings::shared().setBoolean(SettingsKeys::autocompleteEnabled, true);
    {
        Bound b;
        QVERIFY(!b.editor->coordinator()->autocompleteEnabled());
        SuggestionHint::shared().show(u"-"_qs);
        QTest::keyClick(b.editor->textView(), Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(SuggestionHint::shared().text(), u"Suggestions need a Mac with Apple silicon."_qs);
    }
    ScriptedSource source;
    EditorView::Options options;
    options.modelCapability = true;
    options.suggestionSource = &source;
    Bound b(options);
    QVERIFY(b.editor->coordinator()->autocompleteEnabled());
    Settings::shared().setBoolean(SettingsKeys::autocompleteEnabled, false);
    QVERIFY(!b.editor->coordinator()->autocompleteEnabled());
    Settings::shared().remove(SettingsKeys::autocompleteEnabled);
}

void tst_editorview::scrollInsets()
{
    Bound b;
    auto *layout = b.editor->textView()->columnLayout();
    const QTextBlock first = b.editor->textView()->document()->firstBlock();
    const QTextBlock last = b.editor->textView()->document()->lastBlock();
    // 52 above the text plus the 12 inset; 12 and 132 below it.
    QCOMPARE(layout->blockBoundingRect(first).top(), 64.0);
    QCOMPARE(layout->documentSize().height(), layout->blockBoundingRect(last).bottom() + 12 + 132);
}

QTEST_MAIN(tst_editorview)
#include "tst_editorview.moc"
