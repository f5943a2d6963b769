// The editor's plumbing: the note's raw text, the binding, display-only
// styling and undo, list continuation, and the command keys.
#include "EditorHarness.h"

#include "export/FontResolver.h"
#include "editor/RawTextMirror.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextFragment>

class tst_documenttextview : public QObject
{
    Q_OBJECT

private slots:
    void rawTextSurvivesOpenTypingAndUndo_data();
    void rawTextSurvivesOpenTypingAndUndo();
    void pasteAndDeletionAcrossLineEndings();
    void stylingNeverEntersTheDocument();
    void styleKey();
    void updateReplacesTextOnlyWhenItDiffers();
    void continueList_data();
    void continueList();
    void continuationIsUndoneLikeTyping();
    void enterWithMarkdownOffIsPlain();
    void tabAndEscapeWithoutGhost();
    void inputMethodCompositionSurvivesLayout();
    void caretMovesByLineAndPage();
    void rawTextFollowsRandomEdits_data();
    void rawTextFollowsRandomEdits();
};

void tst_documenttextview::rawTextSurvivesOpenTypingAndUndo_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("newline"); // what a typed line break becomes

    QTest::newRow("no-break space") << u"a\u00A0b\nc\u00A0"_qs << u"\n"_qs;
    QTest::newRow("line separator") << u"a\u2028b\nc"_qs << u"\n"_qs;
    QTest::newRow("paragraph separators") << u"a\u2029b\u2029c"_qs << u"\n"_qs;
    QTest::newRow("tabs") << u"\ta\tb\n\t- c\t"_qs << u"\n"_qs;
    QTest::newRow("CRLF") << u"one\r\ntwo\r\n\r\nthree\r\n"_qs << u"\r\n"_qs;
    QTest::newRow("CR") << u"one\rtwo\r\rthree"_qs << u"\r"_qs;
    QTest::newRow("mixed") << u"a\r\nb\nc\rd\u2029e\r\n"_qs << u"\r\n"_qs;
    QTest::newRow("lone CR before LF block") << u"x\r\r\ny"_qs << u"\r"_qs;
    QTest::newRow("noncharacters") << u"a\uFDD0b\r\nc\uFDD1\uFFFCd"_qs << u"\r\n"_qs;
}

void tst_documenttextview::rawTextSurvivesOpenTypingAndUndo()
{
    QFETCH(QString, note);
    QFETCH(QString, newline);
    EditorHarness h(note);

    // Opening hands nothing back and holds the bytes as they are.
    QCOMPARE(h.writes, 0);
    QCOMPARE(h.coordinator->textWithoutGhost(), note);

    // A keystroke at the start, then undo: the note's text comes back exactly.
    h.setCaret(0);
    h.type(u"x"_qs);
    QCOMPARE(h.bound, u"x"_qs + note);
    h.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.bound, note);

    // A line break typed at the end of the first line gets the note's own
    // line ending; the other line endings stay as they were.
    const int firstLineEnd = h.doc()->firstBlock().length() - 1;
    h.setCaret(firstLineEnd);
    h.key(Qt::Key_Return);
    QCOMPARE(h.bound, note.left(firstLineEnd) + newline + note.mid(firstLineEnd));
    h.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.bound, note);
}

void tst_documenttextview::pasteAndDeletionAcrossLineEndings()
{
    const QString note = u"one\r\ntwo\r\nthree\r\nfour"_qs;
    EditorHarness h(note);
    // Delete "two\r\n" as a selection spanning a line break.
    h.setCaret(8, 4); // document positions: "two" and its line break are 4..8
    h.key(Qt::Key_Delete);
    QCOMPARE(h.bound, u"one\r\nthree\r\nfour"_qs);
    // Paste two lines in the middle of "three".
    h.setCaret(6);
    QApplication::clipboard()->setText(u"A\nB"_qs);
    h.key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(h.bound, u"one\r\nthA\r\nBree\r\nfour"_qs);
    // Backspace at the start of a line joins it to the one before.
    h.setCaret(h.doc()->findBlockByNumber(3).position());
    h.key(Qt::Key_Backspace);
    QCOMPARE(h.bound, u"one\r\nthA\r\nBreefour"_qs);
    // Undo all of it.
    for (int i = 0; i < 3; ++i)
        h.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.bound, note);
}

void tst_documenttextview::stylingNeverEntersTheDocument()
{
    const QString note = u"# Title\n**bold** and [link](example.com)\n- item\n- other"_qs;
    EditorHarness h(note);
    // Move the caret through every paragraph: each move restyles two.
    for (QTextBlock b = h.doc()->begin(); b.isValid(); b = b.next())
        h.setCaret(b.position());
    h.view->grab(); // draw everything once
    QVERIFY(!h.doc()->isUndoAvailable());
    QVERIFY(!h.doc()->isModified());
    QCOMPARE(h.writes, 0);
    for (QTextBlock b = h.doc()->begin(); b.isValid(); b = b.next()) {
        QCOMPARE(b.charFormat(), QTextCharFormat());
        for (auto it = b.begin(); !it.atEnd(); ++it)
            QCOMPARE(it.fragment().charFormat(), QTextCharFormat());
    }
    // One keystroke is one undo step; undoing it leaves nothing to undo.
    h.setCaret(2);
    h.type(u"x"_qs);
    QCOMPARE(h.doc()->availableUndoSteps(), 1);
    h.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.bound, note);
    QVERIFY(!h.doc()->isUndoAvailable());
    QCOMPARE(h.doc()->toRawText().replace(QChar::ParagraphSeparator, u'\n'), note);
}

void tst_documenttextview::styleKey()
{
    DocumentTextView v;
    v.bodyFontName = u"New York"_qs;
    v.bodyFontSize = 17;
    v.markdownRendering = true;
    QCOMPARE(v.styleKey(), u"New York-17.0-md:true"_qs);
    v.bodyFontSize = 17.5;
    v.markdownRendering = false;
    QCOMPARE(v.styleKey(), u"New York-17.5-md:false"_qs);
}

void tst_documenttextview::updateReplacesTextOnlyWhenItDiffers()
{
    EditorHarness h(u"first note\nsecond line"_qs);
    h.setCaret(8);
    // The same text and style: nothing moves.
    h.coordinator->update(h.host());
    QCOMPARE(h.caret(), 8);
    QCOMPARE(h.doc()->availableUndoSteps(), 0);
    h.type(u"!"_qs);
    QCOMPARE(h.writes, 1);
    h.coordinator->update(h.host());
    QCOMPARE(h.caret(), 9);
    QCOMPARE(h.doc()->availableUndoSteps(), 1);

    // Another note's text: replaced, caret at the start, binding untouched.
    h.bound = u"another note"_qs;
    h.coordinator->update(h.host());
    QCOMPARE(h.coordinator->textWithoutGhost(), u"another note"_qs);
    QCOMPARE(h.caret(), 0);
    QCOMPARE(h.writes, 1);

    // A new style key restyles: the body font follows the size.
    auto host = h.host();
    host.bodyFontSize = 30;
    h.coordinator->update(host);
    QCOMPARE(h.coordinator->lastFontKey(), u"New York-30.0-md:true"_qs);
    QCOMPARE(logicalPixelSize(h.format(3).font()), 30.0);
}

void tst_documenttextview::continueList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret"); // -1: end of text; -2: end of text, Shift+Enter
    QTest::addColumn<int>("anchor"); // -1: no selection
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCaret");

    QTest::newRow("bullet") << u"- item"_qs << -1 << -1 << u"- item\n- "_qs << 9;
    QTest::newRow("indented star") << u"  * item"_qs << -1 << -1 << u"  * item\n  * "_qs << 13;
    QTest::newRow("number 9") << u"9. nine"_qs << -1 << -1 << u"9. nine\n10. "_qs << 12;
    QTest::newRow("bullet then tab") << u"-\titem"_qs << -1 << -1 << u"-\titem\n- "_qs << 9;
    QTest::newRow("leading zeros") << u"007. x"_qs << -1 << -1 << u"007. x\n8. "_qs << 10;
    QTest::newRow("too many digits next") << u"999999. x"_qs << -1 << -1 << u"999999. x\n1000000. "_qs << 19;
    QTest::newRow("empty item ends list") << u"a\n  - "_qs << -1 << -1 << u"a\n"_qs << 2;
    QTest::newRow("empty item, more below") << u"- a\n- \nb"_qs << 6 << -1 << u"- a\n\nb"_qs << 4;
    QTest::newRow("split item") << u"- item"_qs << 4 << -1 << u"- it\n- em"_qs << 7;
    QTest::newRow("caret inside marker") << u"- item"_qs << 1 << -1 << u"-\n item"_qs << 2;
    QTest::newRow("selection") << u"- item"_qs << 4 << 2 << u"- \nem"_qs << 3;
    QTest::newRow("not a list") << u"plain"_qs << -1 << -1 << u"plain\n"_qs << 6;
    QTest::newRow("second line of list") << u"- a\n- b"_qs << -1 << -1 << u"- a\n- b\n- "_qs << 10;
    QTest::newRow("shift+enter is enter") << u"- item"_qs << -2 << -1 << u"- item\n- "_qs << 9;
    QTest::newRow("shift+enter, plain") << u"plain"_qs << -2 << -1 << u"plain\n"_qs << 6;
}

void tst_documenttextview::continueList()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, anchor);
    QFETCH(QString, expected);
    QFETCH(int, expectedCaret);
    EditorHarness h(text);
    h.setCaret(caret < 0 ? int(text.size()) : caret, anchor);
    h.key(Qt::Key_Return, caret == -2 ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(h.bound, expected);
    QCOMPARE(h.caret(), expectedCaret);
}

void tst_documenttextview::continuationIsUndoneLikeTyping()
{
    EditorHarness h(u"- item"_qs);
    h.setCaret(6);
    h.key(Qt::Key_Return);
    QCOMPARE(h.bound, u"- item\n- "_qs);
    h.type(u"next"_qs);
    QCOMPARE(h.bound, u"- item\n- next"_qs);
    // Enter twice on an empty item: the marker goes, then undo brings it back.
    h.key(Qt::Key_Return);
    h.key(Qt::Key_Return);
    QCOMPARE(h.bound, u"- item\n- next\n"_qs);
    h.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.bound, u"- item\n- next\n- "_qs);
    while (h.doc()->isUndoAvailable())
        h.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.bound, u"- item"_qs);
}

void tst_documenttextview::enterWithMarkdownOffIsPlain()
{
    EditorHarness h(u"- item"_qs, /*markdown*/ false);
    h.setCaret(6);
    h.key(Qt::Key_Return);
    QCOMPARE(h.bound, u"- item\n"_qs);
}

void tst_documenttextview::tabAndEscapeWithoutGhost()
{
    EditorHarness h(u"abc"_qs);
    h.setCaret(3);
    h.key(Qt::Key_Tab);
    QCOMPARE(h.bound, u"abc\t"_qs);
    QVERIFY(h.view->hasFocus());
    h.key(Qt::Key_Escape);
    QCOMPARE(h.bound, u"abc\t"_qs);
    QCOMPARE(h.caret(), 4);
    // Ctrl+Space (asking for a suggestion) never types anything.
    h.key(Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(h.bound, u"abc\t"_qs);
}

void tst_documenttextview::inputMethodCompositionSurvivesLayout()
{
    EditorHarness h(u"**abc**"_qs);
    h.setCaret(5);
    QInputMethodEvent compose(u"ka"_qs, {});
    QApplication::sendEvent(h.view, &compose);
    h.view->grab(); // lays the paragraph out again
    QCOMPARE(h.doc()->firstBlock().layout()->preeditAreaText(), u"ka"_qs);
    QCOMPARE(h.writes, 0);
    QInputMethodEvent commit;
    commit.setCommitString(u"\u304B"_qs);
    QApplication::sendEvent(h.view, &commit);
    QCOMPARE(h.bound, u"**abc\u304B**"_qs);
    h.view->grab();
    QVERIFY(h.doc()->firstBlock().layout()->preeditAreaText().isEmpty());
    QVERIFY(h.format(5).font().bold());
}

void tst_documenttextview::caretMovesByLineAndPage()
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += u"line %1\n"_qs.arg(i, 3, 10, QChar(u'0'));
    EditorHarness h(text);
    h.setCaret(2);
    h.key(Qt::Key_Down);
    QCOMPARE(h.caret(), 9 + 2);
    h.key(Qt::Key_Up);
    QCOMPARE(h.caret(), 2);
    // A wrapped paragraph: Down stays in it, on its next line.
    EditorHarness w(QString(300, u'w').replace(QRegularExpression(u"(w{9})w"_qs), u"\\1 "_qs) + u"\nend"_qs);
    w.setCaret(0);
    w.key(Qt::Key_Down);
    QVERIFY(w.caret() > 0 && w.caret() < 300);
    // Page Down scrolls and moves the caret about one view further.
    h.setCaret(0);
    h.key(Qt::Key_PageDown);
    const int line = h.doc()->findBlock(h.caret()).blockNumber();
    QVERIFY2(line > 5 && line < 60, qPrintable(QString::number(line)));
    QVERIFY(h.view->verticalScrollBar()->value() > 0);
    // A click lands where it is aimed.
    QTextCursor target(h.doc());
    target.setPosition(h.doc()->findBlockByNumber(line + 2).position() + 4);
    const QRect r = h.view->cursorRect(target);
    QTest::mouseClick(h.view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 1, r.center().y()));
    QCOMPARE(h.caret(), target.position());
}

void tst_documenttextview::rawTextFollowsRandomEdits_data()
{
    QTest::addColumn<QString>("newline");
    QTest::newRow("LF") << u"\n"_qs;
    QTest::newRow("CRLF") << u"\r\n"_qs;
    QTest::newRow("CR") << u"\r"_qs;
}

// Inserts, deletions across line breaks, pastes, undo and redo, with
// layouts in between (which widen the ranges the document reports): the
// note's text always equals the document's with the note's line ending.
void tst_documenttextview::rawTextFollowsRandomEdits()
{
    QFETCH(QString, newline);
    QString start;
    for (int i = 0; i < 40; ++i)
        start += u"- line %1 with **bold** text"_qs.arg(i) + newline;
    EditorHarness h(start);
    QRandomGenerator rng(1234);
    const QStringList pieces = {u"x"_qs, u"\n"_qs, u"ab\ncd"_qs, u"\n\n"_qs, u"\u00A0"_qs, u"# h\n"_qs};
    for (int step = 0; step < 400; ++step) {
        const int length = h.doc()->characterCount() - 1;
        QTextCursor c(h.doc());
        switch (rng.bounded(6)) {
        case 0:
        case 1:
            c.setPosition(rng.bounded(length + 1));
            c.insertText(pieces.at(rng.bounded(int(pieces.size()))));
            break;
        case 2: {
            const int a = rng.bounded(length + 1);
            c.setPosition(a);
            c.setPosition(std::min(length, a + rng.bounded(12)), QTextCursor::KeepAnchor);
            c.removeSelectedText();
            break;
        }
        case 3:
            h.doc()->undo();
            break;
        case 4:
            h.doc()->redo();
            break;
        case 5:
            h.setCaret(rng.bounded(length + 1));
            h.view->grab();
            break;
        }
        QString expected = h.doc()->toRawText();
        expected.replace(QChar::ParagraphSeparator, newline);
        QCOMPARE(h.coordinator->textWithoutGhost(), expected);
        QCOMPARE(h.bound, expected);
    }
}

QTEST_MAIN(tst_documenttextview)
#include "tst_documenttextview.moc"
