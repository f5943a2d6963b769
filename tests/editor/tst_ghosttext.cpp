// Ghost text and suggestion requests, driven by a scripted engine with the
// model capability forced on; and the build's own behaviour without it.
#include "EditorHarness.h"

#include "export/EditorColors.h"
#include "editor/TextAttributes.h"
#include "suggestions/SuggestionHint.h"

namespace {

// Twenty-seven characters ending in a space, so a caret at its end sits after a space at the end
// of the line, the one place where a manual request starts a call to the engine.
const QString kDraft = u"Once upon a time there was "_qs;

// The hint may hold no text at all; an empty string stands in for that here, so a comparison with
// "-" shows that nothing replaced the marker.
QString hint()
{
    return SuggestionHint::shared().text().value_or(QString());
}

// Marks the hint line so that a test sees only what it caused.
void resetHint()
{
    // The "-" is a marker that no editor message equals, so a later hint() that still returns "-"
    // shows the editor said nothing.
    SuggestionHint::shared().show(u"-"_qs);
}

// Members are built in declaration order, so the source exists before the harness is given its
// address, and the harness is destroyed before the source it points to.
struct Ghost {
    ScriptedSource source;
    EditorHarness h;
    explicit Ghost(const QString &text = kDraft, bool autocomplete = true)
        : h(text, true, &source, autocomplete)
    {
        // With the caret at the end of the text, a request sends the whole text as what comes
        // before the caret.
        h.setCaret(int(text.size()));
        resetHint();
    }
    // Ctrl+Space, then the engine answers.
    void requestAndAnswer(const std::optional<QString> &answer)
    {
        // Counting from the calls already made lets this wait for exactly one more call, so the
        // helper also works for a second request on the same editor.
        const auto before = source.calls.size();
        h.key(Qt::Key_Space, Qt::ControlModifier);
        // The request reaches the source through the event loop, not within the key press, so the
        // count is polled.
        QTRY_COMPARE(source.calls.size(), before + 1);
        // Tests pass std::nullopt here to stand for an engine that found nothing.
        source.answer(answer);
    }
};

} // namespace

class tst_ghosttext : public QObject
{
    Q_OBJECT

private slots:
    void showNeverTouchesTextUndoOrBinding();
    void tabAcceptsAsTyping();
    void dismissals_data();
    void dismissals();
    void findActionDismissesAndCancels();
    void lateAnswerIsDropped_data();
    void lateAnswerIsDropped();
    void noSuggestionOnlyForManualRequests();
    void manualRequestHints_data();
    void manualRequestHints();
    void askingAgainUsesHigherTemperature();
    void notReadyEngineStillAnswers();
    void automaticRequestAfterTheGateDelay();
    void ghostColourFollowsAppearance();
    void withoutCapabilityEveryRequestExplains();
    void suggestContinuationActsOnlyInActiveWindow();
    void replacingTextClearsGhost();
};

// The first ask sends the draft at temperature 0.3; the ghost sits at 27 with length 8, the length
// of "a dragon", while the caret, the document's text, its undo stack and the bound note are all
// left as they were.
void tst_ghosttext::showNeverTouchesTextUndoOrBinding()
{
    Ghost g;
    g.requestAndAnswer(u"a dragon"_qs);
    QCOMPARE(g.source.calls.size(), 1);
    QCOMPARE(g.source.calls[0].text, kDraft);
    QCOMPARE(g.source.calls[0].temperature, 0.3f);
    QCOMPARE(g.h.coordinator->ghost(), u"a dragon"_qs);
    QCOMPARE(g.h.coordinator->ghostRange()->location, int(kDraft.size()));
    QCOMPARE(g.h.coordinator->ghostRange()->length, 8);
    QCOMPARE(g.h.caret(), int(kDraft.size()));
    // Shown by the layout only.
    QCOMPARE(g.h.view->columnLayout()->ghostText(), u"a dragon"_qs);
    // The layout's ghost format carries the VelloGhost property, which is how drawing tells ghost
    // text from document text.
    QVERIFY(g.h.view->columnLayout()->ghostFormat().property(TextAttributes::VelloGhost).toBool());
    QCOMPARE(g.h.doc()->toRawText(), kDraft);
    QCOMPARE(g.h.coordinator->textWithoutGhost(), kDraft);
    QVERIFY(!g.h.doc()->isUndoAvailable());
    QCOMPARE(g.h.writes, 0);
    // It is drawn: the picture differs from the one without it.
    const QImage with = g.h.grab();
    // Escape removes the ghost, so a picture taken after it must differ from the one taken with
    // the ghost shown.
    g.h.key(Qt::Key_Escape);
    QVERIFY(g.h.grab() != with);
}

// Tab inserts the ghost as if it had been typed: the note becomes 35 characters, the caret moves
// from 27 to 35 and the ghost state is cleared from both coordinator and layout.
void tst_ghosttext::tabAcceptsAsTyping()
{
    Ghost g;
    g.requestAndAnswer(u"a dragon"_qs);
    const int calls = int(g.source.calls.size());
    g.h.key(Qt::Key_Tab);
    QCOMPARE(g.h.bound, kDraft + u"a dragon"_qs);
    QCOMPARE(g.h.caret(), int(kDraft.size()) + 8);
    QVERIFY(!g.h.coordinator->ghostRange());
    QVERIFY(!g.h.view->columnLayout()->hasGhost());
    // Position 29 falls inside the accepted words; it takes the normal label colour, not the faint
    // ghost colour.
    QCOMPARE(g.h.format(int(kDraft.size()) + 2).foreground().color(), EditorColors::from(g.h.view->palette()).label);
    // Accepting starts no new request.
    QVERIFY(!g.h.coordinator->hasSuggestTask());
    QCOMPARE(g.source.calls.size(), calls);
    // One undo step takes it back.
    g.h.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(g.h.bound, kDraft);
}

// The number in "how" selects a case of the switch in dismissals(); "after" is the text expected
// once the ghost is gone.
void tst_ghosttext::dismissals_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("after");
    QTest::newRow("escape") << 0 << kDraft;
    QTest::newRow("typing") << 1 << kDraft + u"a"_qs;
    QTest::newRow("caret move") << 2 << kDraft;
    QTest::newRow("selection") << 3 << kDraft;
    // Backspace deletes the draft's trailing space rather than any ghost character, because the
    // ghost is never in the document.
    QTest::newRow("backspace") << 4 << kDraft.chopped(1);
}

void tst_ghosttext::dismissals()
{
    QFETCH(int, how);
    QFETCH(QString, after);
    Ghost g;
    g.requestAndAnswer(u"a dragon"_qs);
    QVERIFY(g.h.coordinator->ghostRange());
    switch (how) {
    case 0: g.h.key(Qt::Key_Escape); break;
    case 1: g.h.type(u"a"_qs); break;
    case 2: g.h.key(Qt::Key_Left); break;
    case 3: g.h.key(Qt::Key_Left, Qt::ShiftModifier); break;
    case 4: g.h.key(Qt::Key_Backspace); break;
    }
    // Every way of dismissing clears the ghost from both the coordinator and the layout.
    QVERIFY(!g.h.coordinator->ghostRange());
    QVERIFY(!g.h.view->columnLayout()->hasGhost());
    QCOMPARE(g.h.coordinator->textWithoutGhost(), after);
    QCOMPARE(g.h.doc()->toRawText(), after);
    // Escape, a caret move and a selection leave the text alone, so nothing reaches the note;
    // typing and backspace change it, so the note must hold the new text.
    if (how == 0 || how == 2 || how == 3)
        QCOMPARE(g.h.writes, 0);
    else
        QCOMPARE(g.h.bound, after);
}

void tst_ghosttext::findActionDismissesAndCancels()
{
    Ghost g;
    g.requestAndAnswer(u"a dragon"_qs);
    // A find action removes a ghost that is already shown.
    g.h.view->performFindPanelAction(CenteringTextView::NextMatch);
    QVERIFY(!g.h.coordinator->ghostRange());
    // A pending request is cancelled too: its answer shows nothing.
    g.h.key(Qt::Key_Space, Qt::ControlModifier);
    // Two calls are awaited: the first came from requestAndAnswer, the second is the request that
    // is about to be cancelled.
    QTRY_COMPARE(g.source.calls.size(), 2);
    g.h.view->performFindPanelAction(CenteringTextView::ShowFindInterface);
    QVERIFY(!g.h.coordinator->hasSuggestTask());
    // The cancelled flag is set on the request the source holds, so the engine side can see it
    // too.
    QVERIFY(g.source.calls[1].request->isCanceled());
    // Answering a cancelled request must not bring the ghost back.
    g.source.answer(u"late"_qs);
    QVERIFY(!g.h.coordinator->ghostRange());
}

void tst_ghosttext::lateAnswerIsDropped_data()
{
    QTest::addColumn<int>("change");
    // Each change happens between sending the request and its answer: typing, a caret move to 3,
    // or a selection from 2 to the end of the draft.
    QTest::newRow("typed") << 0;
    QTest::newRow("caret moved") << 1;
    QTest::newRow("selected") << 2;
}

void tst_ghosttext::lateAnswerIsDropped()
{
    QFETCH(int, change);
    Ghost g;
    g.h.key(Qt::Key_Space, Qt::ControlModifier);
    QTRY_COMPARE(g.source.calls.size(), 1);
    switch (change) {
    case 0: g.h.type(u"x"_qs); break;
    // Any of these changes makes the answer stale: it was asked for a caret position and text that
    // no longer hold.
    case 1: g.h.setCaret(3); break;
    case 2: g.h.setCaret(int(kDraft.size()), 2); break;
    }
    // Even an empty answer to this manual request says nothing now.
    g.source.calls[0].request->finish(std::nullopt);
    // The answer reaches the editor from the event loop, within the call that
    // marks the request finished.
    QTRY_VERIFY(g.source.calls[0].request->isFinished());
    // The stale request showed no ghost, and the hint still shows the marker rather than "No
    // suggestion".
    QVERIFY(!g.h.coordinator->ghostRange());
    QCOMPARE(hint(), u"-"_qs);
    // A second editor checks that a non-empty stale answer is dropped as well, not only an empty
    // one.
    Ghost g2;
    g2.h.key(Qt::Key_Space, Qt::ControlModifier);
    QTRY_COMPARE(g2.source.calls.size(), 1);
    g2.h.setCaret(3);
    g2.source.answer(u"words"_qs);
    QVERIFY(!g2.h.coordinator->ghostRange());
}

// Both std::nullopt and an empty string count as "no suggestion" for a request made with
// Ctrl+Space.
void tst_ghosttext::noSuggestionOnlyForManualRequests()
{
    Ghost g;
    g.requestAndAnswer(std::nullopt);
    QCOMPARE(hint(), u"No suggestion"_qs);
    resetHint();
    g.requestAndAnswer(u""_qs);
    QCOMPARE(hint(), u"No suggestion"_qs);

    // An automatic request with an empty answer shows nothing.
    Ghost a(u"one two three four"_qs);
    auto host = a.h.host(true, true);
    host.suggestionMode = SuggestionMode::eager;
    // Eager mode is applied through a host update; typing a space then schedules an automatic
    // request.
    a.h.coordinator->update(host);
    a.h.type(u" "_qs);
    // The longer timeout covers the delay that an automatic request waits out before it calls the
    // engine.
    QTRY_COMPARE_WITH_TIMEOUT(a.source.calls.size(), 1, 5000);
    a.source.answer(std::nullopt);
    QCOMPARE(hint(), u"-"_qs);
    QVERIFY(!a.h.coordinator->ghostRange());
}

void tst_ghosttext::manualRequestHints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<QString>("message"); // empty: a request starts
    // An empty note gives the end-of-line message, not the one about typing a space.
    QTest::newRow("empty note") << u""_qs << 0 << -1 << u"Suggestions appear at the end of a line."_qs;
    QTest::newRow("right after a word")
        << u"Hello world"_qs << 11 << -1 << u"Type a space first: suggestions start a new word."_qs;
    // The only row that starts a request: the caret is after a space at the end of the line, with
    // no selection.
    QTest::newRow("after a space") << u"Hello world "_qs << 12 << -1 << QString();
    QTest::newRow("middle of a line") << u"Hello world here"_qs << 5 << -1 << u"Suggestions appear at the end of a line."_qs;
    // The caret is after a space at the end of the line, but a selection from 3 still blocks the
    // request.
    QTest::newRow("selection") << u"Hello world "_qs << 12 << 3 << u"Suggestions appear at the end of a line."_qs;
}

void tst_ghosttext::manualRequestHints()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, anchor);
    QFETCH(QString, message);
    Ghost g(text);
    g.h.setCaret(caret, anchor);
    g.h.key(Qt::Key_Space, Qt::ControlModifier);
    // Pending events are run so that a request that should not start would have had its chance to
    // reach the source.
    QCoreApplication::processEvents();
    if (message.isEmpty()) {
        QTRY_COMPARE(g.source.calls.size(), 1);
        // The engine gets only the text before the caret, for example all 12 characters of "Hello
        // world ".
        QCOMPARE(g.source.calls[0].text, text.left(caret));
        QCOMPARE(hint(), u"-"_qs);
    } else {
        QCOMPARE(hint(), message);
        QVERIFY(!g.h.coordinator->hasSuggestTask()); // no request is on its way
        QCOMPARE(g.source.calls.size(), 0);
    }
}

void tst_ghosttext::askingAgainUsesHigherTemperature()
{
    Ghost g;
    g.requestAndAnswer(u"a dragon"_qs);
    g.h.key(Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(!g.h.coordinator->ghostRange()); // removed at once
    QTRY_COMPARE(g.source.calls.size(), 2);
    QCOMPARE(g.source.calls[1].temperature, 0.6f);
    g.source.answer(u"a knight"_qs);
    QCOMPARE(g.h.coordinator->ghost(), u"a knight"_qs);
    // The new ghost, like the first, leaves the document's raw text unchanged.
    QCOMPARE(g.h.doc()->toRawText(), kDraft);

    // Asking again where no request is allowed: the ghost goes, the hint says why.
    Ghost w(u"Hello world"_qs);
    // The ghost is placed directly at 11, right after "world" with no space, where a manual
    // request is refused.
    w.h.coordinator->showGhost(u" again"_qs, 11);
    w.h.key(Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(!w.h.coordinator->ghostRange());
    QCOMPARE(hint(), u"Type a space first: suggestions start a new word."_qs);
}

// An engine that is not ready still gets the request; the hint says why the answer may take a
// while, and the answer is shown when it comes.
void tst_ghosttext::notReadyEngineStillAnswers()
{
    Ghost g;
    g.source.ready = false;
    g.h.key(Qt::Key_Space, Qt::ControlModifier);
    QTRY_COMPARE(g.source.calls.size(), 1);
    QCOMPARE(hint(), u"Suggestions are still getting ready."_qs);
    g.source.answer(u"a dragon"_qs);
    QCOMPARE(g.h.coordinator->ghost(), u"a dragon"_qs);
}

// In eager mode, typing a space schedules a task but waits before it calls the engine; more typing
// pushes the call back, so only one call is made.
void tst_ghosttext::automaticRequestAfterTheGateDelay()
{
    Ghost g(u"one two three four"_qs);
    auto host = g.h.host(true, true);
    host.suggestionMode = SuggestionMode::eager;
    g.h.coordinator->update(host);
    g.h.type(u" "_qs);
    QVERIFY(g.h.coordinator->hasSuggestTask());
    QCOMPARE(g.source.calls.size(), 0); // still waiting out the delay
    // Typing again pushes it back; then, after the pause, it asks.
    g.h.type(u"f"_qs);
    g.h.type(u" "_qs);
    QTRY_COMPARE_WITH_TIMEOUT(g.source.calls.size(), 1, 5000);
    // The single call carries the text as it was after the last key, all 21 characters of it.
    QCOMPARE(g.source.calls[0].text, u"one two three four f "_qs);
    QCOMPARE(g.source.calls[0].temperature, 0.3f);
    g.source.answer(u"five"_qs);
    QCOMPARE(g.h.coordinator->ghost(), u"five"_qs);
    QCOMPARE(hint(), u"-"_qs);
    // Manual mode never asks on its own.
    Ghost m(u"one two three four"_qs);
    host = m.h.host(true, true);
    // In manual mode, typing a space schedules nothing.
    host.suggestionMode = SuggestionMode::manual;
    m.h.coordinator->update(host);
    m.h.type(u" "_qs);
    QVERIFY(!m.h.coordinator->hasSuggestTask());
}

void tst_ghosttext::ghostColourFollowsAppearance()
{
    // The ghost colour is black at 45% opacity on a light background and white at 58% on a dark
    // one.
    QCOMPARE(EditorColors::ghostColor(false), QColor::fromRgbF(0, 0, 0, 0.45f));
    QCOMPARE(EditorColors::ghostColor(true), QColor::fromRgbF(1, 1, 1, 0.58f));
    Ghost g;
    QPalette light = g.h.view->palette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    g.h.view->setPalette(light);
    g.requestAndAnswer(u"a dragon"_qs);
    QCOMPARE(g.h.view->columnLayout()->ghostFormat().foreground().color(), EditorColors::ghostColor(false));
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, Qt::white);
    // A dark Window colour switches the ghost to its dark-appearance colour while the ghost stays
    // shown.
    g.h.view->setPalette(dark);
    QCoreApplication::processEvents();
    QVERIFY(g.h.coordinator->ghostRange());
    QCOMPARE(g.h.view->columnLayout()->ghostFormat().foreground().color(), EditorColors::ghostColor(true));
}

void tst_ghosttext::withoutCapabilityEveryRequestExplains()
{
    // Without the capability, no route starts a request: eager typing schedules none, and
    // Ctrl+Space and suggestContinuation() both put the explanation in the hint.
    Ghost g(u"one two three four"_qs, /*autocomplete*/ false);
    auto host = g.h.host(true, false);
    host.suggestionMode = SuggestionMode::eager;
    g.h.coordinator->update(host);
    g.h.type(u" "_qs);
    QVERIFY(!g.h.coordinator->hasSuggestTask());
    g.h.key(Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(hint(), u"Suggestions need a Mac with Apple silicon."_qs);
    resetHint();
    g.h.coordinator->suggestContinuation();
    QCOMPARE(hint(), u"Suggestions need a Mac with Apple silicon."_qs);
    QVERIFY(!g.h.coordinator->hasSuggestTask()); // no eager request is waiting either
    QCOMPARE(g.source.calls.size(), 0);
}

// suggestContinuation() goes to every editor, but only the one in the active window sends a
// request; the other does nothing, not even a hint.
void tst_ghosttext::suggestContinuationActsOnlyInActiveWindow()
{
    Ghost first;
    Ghost second;
    QApplication::setActiveWindow(&first.h.window);
    QTRY_VERIFY(first.h.window.isActiveWindow());
    QVERIFY(!second.h.window.isActiveWindow());
    // The command reaches every editor.
    first.h.coordinator->suggestContinuation();
    second.h.coordinator->suggestContinuation();
    QTRY_COMPARE(first.source.calls.size(), 1);
    QVERIFY(!second.h.coordinator->hasSuggestTask()); // no request is on its way
    QCOMPARE(second.source.calls.size(), 0);
}

void tst_ghosttext::replacingTextClearsGhost()
{
    Ghost g;
    g.requestAndAnswer(u"a dragon"_qs);
    // Setting the bound text and then calling update() replaces the document's text, which clears
    // the ghost.
    g.h.bound = u"other note"_qs;
    g.h.coordinator->update(g.h.host(true, true));
    QVERIFY(!g.h.coordinator->ghostRange());
    QVERIFY(!g.h.view->columnLayout()->hasGhost());
    QCOMPARE(g.h.doc()->toRawText(), u"other note"_qs);
    // A new style key removes it too; so does switching suggestions off.
    g.h.setCaret(10);
    g.h.coordinator->showGhost(u" more"_qs, 10);
    auto host = g.h.host(true, true);
    // A different body font size gives a new style key, and restyling removes the ghost.
    host.bodyFontSize = 20;
    g.h.coordinator->update(host);
    QVERIFY(!g.h.coordinator->ghostRange());
    g.h.coordinator->showGhost(u" more"_qs, 10);
    // A host with suggestions off also removes a ghost that is shown.
    g.h.coordinator->update(g.h.host(true, false));
    QVERIFY(!g.h.coordinator->ghostRange());
}

QTEST_MAIN(tst_ghosttext)
#include "tst_ghosttext.moc"
