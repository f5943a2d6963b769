/*
 * Supplies the fixtures for the editor tests: a suggestion source whose requests the test finishes
 * by hand, and a harness that shows one editor in its own window, bound to a QString. The harness
 * builds a DocumentTextView whose setText writes back into that string and counts the writes. It
 * hands that description to a coordinator and puts the coordinator's view in a zero-margin layout,
 * then shows and focuses it. Helpers then place the caret, send keys and read formats or pixels
 * through the view.
 */
#pragma once

#include "editor/CenteringTextView.h"
#include "editor/ColumnDocumentLayout.h"
#include "editor/DocumentTextView.h"
#include "editor/DocumentTextViewCoordinator.h"
#include "editor/SuggestionSource.h"
#include "suggestions/SuggestionRequest.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// A suggestion source that answers when the test says so.
class ScriptedSource : public SuggestionSource
{
public:
    // Each suggest() call is recorded with its request, so answer() can finish the latest one.
    struct Call {
        QString text;
        float temperature;
        std::shared_ptr<SuggestionRequest> request;
    };
    bool ready = true;
    QList<Call> calls;

    bool isReady() const override { return ready; }
    // Returns a new request that stays unfinished until the test calls answer().
    std::shared_ptr<SuggestionRequest> suggest(const QString &text, float temperature) override
    {
        auto request = std::make_shared<SuggestionRequest>();
        calls.append({text, temperature, request});
        return request;
    }
    // Finishes only the most recent request. The second processEvents pass runs any events posted
    // while the first pass was handling the result.
    void answer(const std::optional<QString> &text)
    {
        QVERIFY(!calls.isEmpty());
        calls.last().request->finish(text);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

// One editor in a window of its own, bound to a plain string.
struct EditorHarness {
    QWidget window;
    QString bound;
    int writes = 0;
    DocumentTextViewCoordinator *coordinator = nullptr;
    CenteringTextView *view = nullptr;

    // Waits until the window is exposed and makes it active, so key clicks reach the focused view.
    explicit EditorHarness(const QString &text, bool markdown = true, SuggestionSource *source = nullptr,
                           bool autocomplete = false)
    {
        bound = text;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        coordinator = new DocumentTextViewCoordinator(host(markdown, autocomplete), source, &window);
        view = coordinator->makeView(&window);
        layout->addWidget(view);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->setFocus();
        QApplication::setActiveWindow(&window);
    }

    // setText captures this. The coordinator is a child of window, which the harness owns, so the
    // two are destroyed together.
    DocumentTextView host(bool markdown = true, bool autocomplete = false)
    {
        DocumentTextView v;
        v.text = bound;
        v.setText = [this](const QString &t) {
            bound = t;
            ++writes;
        };
        v.bodyFontName = QStringLiteral("New York");
        v.bodyFontSize = 17;
        v.markdownRendering = markdown;
        v.autocompleteEnabled = autocomplete;
        return v;
    }

    QTextDocument *doc() const { return view->document(); }
    int caret() const { return view->textCursor().position(); }
    // With anchor -1 the caret moves with no selection; otherwise the selection runs from anchor
    // to position. For example, setCaret(10, 6) selects characters 6 to 9.
    void setCaret(int position, int anchor = -1)
    {
        QTextCursor c = view->textCursor();
        c.setPosition(anchor < 0 ? position : anchor);
        if (anchor >= 0)
            c.setPosition(position, QTextCursor::KeepAnchor);
        view->setTextCursor(c);
    }
    void type(const QString &text) { QTest::keyClicks(view, text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(view, k, m); }
    QTextCharFormat format(int position) const { return coordinator->formatAt(position); }
    QImage grab() { return view->grab().toImage(); }
};
