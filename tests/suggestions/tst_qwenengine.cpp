/*
 * Tests for QwenEngine: value equality of its State, which writes emit change signals, the request
 * path with and without a model container, unload, and generation through a ScriptedContainer on a
 * worker thread. A process-wide message handler copies every log message into logEntries under a
 * mutex, so entries written on the generation thread can be checked too; init() empties that list
 * before each test. The data-driven tests keep their cases in member lists and pass only an index
 * per row. suggest() returns a SuggestionRequest that answers later through the event loop, which
 * answerOf() waits for.
 */
#include "ScriptedContainer.h"

#include "suggestions/QwenEngine.h"
#include "suggestions/SuggestionPrompt.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

// Registers std::optional<QString> with Qt's meta-type system, so a QVariant can hold it wherever
// Qt needs one.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using Script = ScriptedContainer::Script;
using SC = ScriptedContainer;

// Every message of the process, so tests can check the engine's log entries
// (category, level, text) also when they come from the generation thread.
struct LogEntry
{
    QtMsgType type;
    // Empty when the message came without a category.
    QString category;
    QString message;
};
// Guards logEntries, which the handler may append to from the generation thread while the test
// thread reads it.
std::mutex logMutex;
QList<LogEntry> logEntries;
// The handler that was installed before captureMessage; null if there was none. cleanupTestCase
// puts it back.
QtMessageHandler previousHandler = nullptr;

// Records the message first, then forwards it to the previous handler, except for the suggestions
// category, whose debug output is switched on only for capture. The lock is released before
// forwarding, so the previous handler never runs while logMutex is held.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard lock(logMutex);
        logEntries.append({type, QString::fromLatin1(context.category ? context.category : ""), message});
    }
    if (previousHandler && QLatin1String(context.category ? context.category : "") != QLatin1String("com.vellomar.app.suggestions"))
        previousHandler(type, context, message);
}

// Formats suggestions entries as "level: text" in arrival order; for example, a debug message
// "skipped: model not ready" becomes "debug: skipped: model not ready". Critical messages read
// "error", and any other level reads "other". Tests compare the whole list, so one extra entry
// fails them.
QStringList suggestionLog()
{
    std::lock_guard lock(logMutex);
    QStringList out;
    for (const LogEntry &entry : logEntries) {
        if (entry.category != QLatin1String("com.vellomar.app.suggestions"))
            continue;
        const char *level = entry.type == QtDebugMsg ? "debug" : entry.type == QtCriticalMsg ? "error" : "other";
        out.append(QString::fromLatin1(level) + QStringLiteral(": ") + entry.message);
    }
    return out;
}

// Waits for a request's answer; fails the test when none comes.
std::optional<std::optional<QString>> answerOf(const std::shared_ptr<SuggestionRequest> &request, int timeoutMs = 5000)
{
    // An already finished request has emitted its signal already, and a spy made now would wait in
    // vain, so the result is read directly. The outer optional is empty only on timeout; the inner
    // one holds the suggestion or nothing.
    if (!request->isFinished()) {
        QSignalSpy spy(request.get(), &SuggestionRequest::finished);
        if (!spy.wait(timeoutMs))
            return std::nullopt;
    }
    return request->result();
}

// Builds the prompt for runGeneration, the same way a real draft is turned into a prompt.
SuggestionPrompt::Built builtFor(const QString &text)
{
    return SuggestionPrompt::build(text);
}

} // namespace

class TestQwenEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Debug level must be enabled for the suggestions category, or the "skipped"/"dropped"
        // entries never reach the handler.
        QLoggingCategory::setFilterRules(QStringLiteral("com.vellomar.app.suggestions.debug=true"));
        previousHandler = qInstallMessageHandler(captureMessage);
    }
    // Runs before every test function, so each suggestionLog() sees only its own test's entries.
    void init()
    {
        std::lock_guard lock(logMutex);
        logEntries.clear();
    }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    // Each row carries only an index into m_stateCases, because State values do not go into QTest
    // columns here. The NaN row shows that fractions compare as doubles, so NaN never equals
    // itself. The "none/none" row shows that downloading() and downloading(std::nullopt) are the
    // same value.
    void stateEquality_data()
    {
        using State = QwenEngine::State;
        QTest::addColumn<int>("row");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        struct Case
        {
            const char *name;
            State a, b;
            bool equal;
        };
        static const QList<Case> cases{
            {"downloading none/none", State::downloading(), State::downloading(std::nullopt), true},
            {"downloading equal fractions", State::downloading(0.5), State::downloading(0.5), true},
            {"downloading other fraction", State::downloading(0.5), State::downloading(0.25), false},
            {"downloading fraction/none", State::downloading(0.5), State::downloading(), false},
            {"downloading NaN/NaN", State::downloading(nan), State::downloading(nan), false},
            {"failed same message", State::failed("disk full"), State::failed("disk full"), true},
            {"failed other message", State::failed("disk full"), State::failed("no network"), false},
            {"idle/idle", State::idle(), State::idle(), true},
            {"loading/loading", State::loading(), State::loading(), true},
            {"ready/ready", State::ready(), State::ready(), true},
            {"idle/ready", State::idle(), State::ready(), false},
            {"downloading 0/idle", State::downloading(0.0), State::idle(), false},
            {"failed empty/loading", State::failed(QString()), State::loading(), false},
        };
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
        // Cleared so that row i always points to case i.
        m_stateCases.clear();
        for (const Case &c : cases)
            m_stateCases.append({c.a, c.b, c.equal});
    }
    void stateEquality()
    {
        QFETCH(int, row);
        const auto &[a, b, equal] = m_stateCases.at(row);
        // Both orders are checked, so equality must be symmetric.
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
    }

    void initialValues()
    {
        const QDateTime before = QDateTime::currentDateTime();
        QwenEngine engine;
        QCOMPARE(engine.state(), QwenEngine::State::idle());
        QVERIFY(!engine.upgradeProgress().has_value());
        // The default idle-release value of a new engine.
        QCOMPARE(engine.idleRelease(), 600.0);
        QVERIFY(!engine.container());
        QVERIFY(!engine.loadTask());
        QVERIFY(!engine.running());
        QVERIFY(!engine.idleTimer());
        // lastUsed is stamped at construction, so it falls between the two clock readings.
        QVERIFY(engine.lastUsed() >= before && engine.lastUsed() <= QDateTime::currentDateTime());
        // shared() hands out the same instance on every call.
        QCOMPARE(&QwenEngine::shared(), &QwenEngine::shared());
    }

    // Writes tell readers exactly under each property's rule.
    void changeSignals()
    {
        QwenEngine engine;
        QSignalSpy state(&engine, &QwenEngine::stateChanged);
        QSignalSpy progress(&engine, &QwenEngine::upgradeProgressChanged);
        QSignalSpy container(&engine, &QwenEngine::containerChanged);
        QSignalSpy loadTask(&engine, &QwenEngine::loadTaskChanged);

        // Writing a value equal to the current one emits nothing.
        engine.setState(QwenEngine::State::idle());
        QCOMPARE(state.count(), 0);
        engine.setState(QwenEngine::State::downloading(0.5));
        engine.setState(QwenEngine::State::downloading(0.5));
        QCOMPARE(state.count(), 1);
        // NaN never equals the stored NaN, so each of these two writes signals. The count goes 1
        // (0.5), then 3; failed "a" brings it to 4, the repeated "a" adds none, and "b" makes 5.
        engine.setState(QwenEngine::State::downloading(std::nan("")));
        engine.setState(QwenEngine::State::downloading(std::nan("")));
        QCOMPARE(state.count(), 3);
        engine.setState(QwenEngine::State::failed("a"));
        engine.setState(QwenEngine::State::failed("a"));
        engine.setState(QwenEngine::State::failed("b"));
        QCOMPARE(state.count(), 5);

        engine.setUpgradeProgress(std::nullopt);
        QCOMPARE(progress.count(), 0);
        engine.setUpgradeProgress(0.5);
        engine.setUpgradeProgress(0.5);
        QCOMPARE(progress.count(), 1);
        // Same rule as state: 0.5 counts once, each NaN write counts, giving 3.
        engine.setUpgradeProgress(std::nan(""));
        engine.setUpgradeProgress(std::nan(""));
        QCOMPARE(progress.count(), 3);

        // The container tells on every write, none over none included.
        engine.setContainer(nullptr);
        // Unlike the other properties, the container emits on every write, even null over null, so
        // two writes give two signals.
        engine.setContainer(nullptr);
        QCOMPARE(container.count(), 2);

        auto task = SuggestionRequest::create();
        engine.setLoadTask(task);
        // Load tasks compare by pointer identity, so the same task twice signals once.
        engine.setLoadTask(task);
        QCOMPARE(loadTask.count(), 1);
        engine.setLoadTask(SuggestionRequest::create()); // another task: identity differs
        QCOMPARE(loadTask.count(), 2);
    }

    void withoutContainerAnswersNone()
    {
        QwenEngine engine;
        QSignalSpy lastUsed(&engine, &QwenEngine::lastUsedChanged);
        QSignalSpy running(&engine, &QwenEngine::runningChanged);
        const QDateTime created = engine.lastUsed();
        // Without the pause, lastUsed might not move past `created` at millisecond resolution.
        QTest::qSleep(2); // so "now" is a later millisecond than the creation

        // The call returns before answering, so a caller can connect to the request before the
        // answer arrives.
        auto request = engine.suggest(QStringLiteral("Once upon a time "), 0.3f);
        // The answer never comes from inside the call: a caller connects first.
        QVERIFY(!request->isFinished());
        const auto answer = answerOf(request);
        QVERIFY(answer.has_value());
        // The request was answered, and the answer is "no suggestion".
        QVERIFY(!answer->has_value());
        QCOMPARE(suggestionLog(), QStringList{"debug: skipped: model not ready"});
        QVERIFY(!engine.running());
        QCOMPARE(running.count(), 0);
        // A skipped request still stamps lastUsed once, but never sets `running`.
        QCOMPARE(lastUsed.count(), 1);
        QVERIFY(engine.lastUsed() > created);
    }

    // This build has no model: the shared engine never gets one, and the
    // request path says so for each request.
    void sharedEngineHasNoModel()
    {
        // Compile-time check that this build has no model capability, which is why the shared
        // engine stays without a container.
        static_assert(!QwenEngine::modelCapability);
        QwenEngine &engine = QwenEngine::shared();
        QCOMPARE(engine.state(), QwenEngine::State::idle());
        QVERIFY(!engine.container());
        // Two requests, to show that the skip is logged for each one.
        for (int i = 0; i < 2; ++i) {
            const auto answer = answerOf(engine.suggest(QStringLiteral("Some words here "), 0.6f));
            QVERIFY(answer.has_value() && !answer->has_value());
        }
        QCOMPARE(suggestionLog(), (QStringList{"debug: skipped: model not ready", "debug: skipped: model not ready"}));
    }

    void callFromAnotherThreadRunsOnTheMainThread()
    {
        QwenEngine engine;
        std::shared_ptr<SuggestionRequest> request;
        // suggest() is called from a plain std::thread that has no event loop of its own.
        std::thread caller([&] { request = engine.suggest(QStringLiteral("words "), 0.3f); });
        caller.join();
        // The request lives on the engine's thread, so its answer arrives through the main event
        // loop that answerOf spins.
        QCOMPARE(request->thread(), engine.thread());
        const auto answer = answerOf(request);
        QVERIFY(answer.has_value() && !answer->has_value());
        QCOMPARE(suggestionLog(), QStringList{"debug: skipped: model not ready"});
    }

    void unloadFreshEngine()
    {
        QwenEngine engine;
        QSignalSpy state(&engine, &QwenEngine::stateChanged);
        QSignalSpy progress(&engine, &QwenEngine::upgradeProgressChanged);
        QSignalSpy container(&engine, &QwenEngine::containerChanged);
        QSignalSpy loadTask(&engine, &QwenEngine::loadTaskChanged);
        QSignalSpy running(&engine, &QwenEngine::runningChanged);
        QSignalSpy idleTimer(&engine, &QwenEngine::idleTimerChanged);
        // On a fresh engine only the container write signals, since it signals on every write;
        // every other property already holds its empty value.
        engine.unload();
        QCOMPARE(container.count(), 1);
        QCOMPARE(state.count(), 0);
        QCOMPARE(progress.count(), 0);
        QCOMPARE(loadTask.count(), 0);
        QCOMPARE(running.count(), 0);
        QCOMPARE(idleTimer.count(), 0);
    }

    void unloadReleasesEverything()
    {
        QwenEngine engine;
        auto load = SuggestionRequest::create();
        // No parent: setIdleTimer hands the timer to the engine, and the QPointer below watches
        // for its destruction.
        auto *timer = new QTimer;
        timer->start(600000);
        QPointer<QTimer> timerAlive(timer);
        engine.setLoadTask(load);
        engine.setIdleTimer(timer);
        engine.setUpgradeProgress(0.75);
        engine.setState(QwenEngine::State::ready());
        // An empty failure text and one step: a script that would succeed.
        engine.setContainer(std::make_shared<ScriptedContainer>(QList<Script>{{{}, {SC::chunk("fine words")}}}));

        // The spies are created after setup, so they count only what unload() emits.
        QSignalSpy state(&engine, &QwenEngine::stateChanged);
        QSignalSpy progress(&engine, &QwenEngine::upgradeProgressChanged);
        QSignalSpy loadTask(&engine, &QwenEngine::loadTaskChanged);
        QSignalSpy idleTimer(&engine, &QwenEngine::idleTimerChanged);
        engine.unload();
        QVERIFY(load->isCanceled());
        QVERIFY(!engine.loadTask());
        QVERIFY(!engine.container());
        QVERIFY(!engine.upgradeProgress());
        QCOMPARE(engine.state(), QwenEngine::State::idle());
        QVERIFY(!engine.idleTimer());
        QVERIFY(!timer->isActive());
        QCOMPARE(state.count(), 1);
        QCOMPARE(progress.count(), 1);
        QCOMPARE(loadTask.count(), 1);
        QCOMPARE(idleTimer.count(), 1);
        // QTRY keeps the event loop running, so a deferred deletion also passes.
        QTRY_VERIFY(timerAlive.isNull()); // the engine owned it and let it go
    }

    // The whole road of one request through the scripted runtime.
    void generatesThroughTheContainer()
    {
        QwenEngine engine;
        // Worked trace: the chunks read give " goes on, and on\nNext". Reading stops at the fifth
        // event, which holds the line feed; text is cut there, and the answer has no leading
        // space. "never read" stays unread.
        auto container = std::make_shared<ScriptedContainer>(QList<Script>{
            {{}, {SC::chunk(" goes", 5), SC::info(), SC::chunk(" on, and", 5), SC::toolCall(), SC::chunk(" on\nNext", 5),
                  SC::chunk("never read")}}});
        engine.setContainer(container);
        QSignalSpy running(&engine, &QwenEngine::runningChanged);

        const QString draft = QStringLiteral("The story  ");
        auto request = engine.suggest(draft, 0.3f);
        const auto answer = answerOf(request);
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, std::optional<QString>(QStringLiteral("goes on, and on")));
        // A successful generation writes no log entry.
        QCOMPARE(suggestionLog(), QStringList{});
        // The model work ran off the main thread.
        QCOMPARE(container->threads().size(), 1);
        QVERIFY(container->threads().first() != std::this_thread::get_id());

        // The prompt: the header and the draft without its trailing spaces.
        QCOMPARE(container->encoded(), QStringList{SuggestionPrompt::header() + QStringLiteral("The story")});
        QCOMPARE(container->inputs().size(), 1);
        // ScriptedContainer::encode prepends one begin id and adds one id per UTF-16 unit, so the
        // generation input is exactly the encoded prompt.
        QCOMPARE(container->inputs().first().size(), container->encoded().first().size() + 1);
        QCOMPARE(container->wiredMemory(), QList<std::optional<qint64>>{std::nullopt});
        // value(0) gives a default object when nothing was recorded, so a missing call fails a
        // comparison instead of crashing.
        const ModelContainer::GenerateParameters p = container->parameters().value(0);
        // The sampling settings are fixed; only the temperature comes from the caller (0.3 here,
        // 0.6 below).
        QCOMPARE(p.maxTokens, 24);
        QCOMPARE(p.temperature, 0.3f);
        QCOMPARE(p.topP, 1.0f);
        QCOMPARE(p.topK, 0);
        QCOMPARE(p.minP, 0.0f);
        QCOMPARE(p.repetitionPenalty, std::optional<float>(1.15f));
        QCOMPARE(p.repetitionContextSize, 64);
        QVERIFY(!p.presencePenalty && !p.frequencyPenalty);
        QCOMPARE(p.presenceContextSize, 20);
        QCOMPARE(p.frequencyContextSize, 20);
        QCOMPARE(p.prefillStepSize, 512);
        QVERIFY(!p.maxKVSize && !p.kvBits);
        QCOMPARE(p.kvGroupSize, 64);
        QCOMPARE(p.quantizedKVStart, 0);

        // Reading stopped at the chunk holding the line feed, and the stream was released.
        QCOMPARE(container->eventsRead(), 5);
        // The stream object was destroyed once the answer was taken, so no generation holds a
        // stream open.
        QCOMPARE(container->journal(), (QStringList{"start 1", "release 1"}));
        // `running` keeps the finished generation until the next request.
        QCOMPARE(running.count(), 1);
        // The finished generation stays in `running`, and it is a different object from the
        // caller's request.
        QVERIFY(engine.running());
        QVERIFY(engine.running()->isFinished());
        QCOMPARE(engine.running()->result(), *answer);

        // A later request starts at once with its own temperature.
        const auto again = answerOf(engine.suggest(draft, 0.6f));
        QVERIFY(again.has_value());
        QCOMPARE(container->parameters().value(1).temperature, 0.6f);
        // A second runningChanged: `running` now points to the new generation.
        QCOMPARE(running.count(), 2);
    }

    // The generation body alone, on this thread, for the stream's many shapes.
    void streamHandling_data()
    {
        // Rows again carry only an index; the cases go into m_streamCases, because a Script does
        // not fit a QTest column.
        QTest::addColumn<int>("row");
        struct Case
        {
            const char *name;
            Script script;
            QString draft;
            std::optional<QString> answer;
            int eventsRead;
            QStringList log;
        };
        // CRLF trace: "fine\r" does not stop reading, the next chunk holds the feed (2 events
        // read), and the text "fine\r\nwords" is cleaned to "fine". The echo case is dropped
        // because the output only repeats the draft's end.
        static const QList<Case> cases{
            {"first chunk holds a line feed", {{}, {SC::chunk("ok then\nmore"), SC::chunk("never")}}, "Draft ",
             QString("ok then"), 1, {}},
            {"line feed in a later chunk", {{}, {SC::chunk("fine"), SC::chunk(" words"), SC::chunk("\n"), SC::chunk("x")}},
             "Draft ", QString("fine words"), 3, {}},
            {"CRLF: stops at the feed, cleaning cuts at the return", {{}, {SC::chunk("fine\r"), SC::chunk("\nwords")}},
             "Draft ", QString("fine"), 2, {}},
            {"stream ends without line feed", {{}, {SC::chunk("fine"), SC::chunk(" words")}}, "Draft ",
             QString("fine words"), 2, {}},
            {"completion and tool calls change nothing",
             {{}, {SC::info(), SC::chunk("fine"), SC::toolCall(), SC::info(), SC::chunk(" words")}}, "Draft ",
             QString("fine words"), 5, {}},
            {"empty stream", {{}, {}}, "Draft ", std::nullopt, 0, {"debug: dropped: empty or unusable output"}},
            {"only events without text", {{}, {SC::info(), SC::toolCall()}}, "Draft ", std::nullopt, 2,
             {"debug: dropped: empty or unusable output"}},
            {"chat-template marker", {{}, {SC::chunk("fine <|im_end|>")}}, "Draft ", std::nullopt, 1,
             {"debug: dropped: empty or unusable output"}},
            {"echo of the draft", {{}, {SC::chunk(" cat sat on the mat.")}}, "the cat sat on the mat ", std::nullopt, 1,
             {"debug: dropped: empty or unusable output"}},
            {"immediate failure", {"model ran out of memory", {SC::chunk("never")}}, "Draft ", std::nullopt, 0,
             {"error: generation failed: model ran out of memory"}},
        };
        m_streamCases.clear();
        for (int i = 0; i < cases.size(); ++i) {
            QTest::newRow(cases[i].name) << i;
            m_streamCases.append({cases[i].script, cases[i].draft, cases[i].answer, cases[i].eventsRead, cases[i].log});
        }
    }
    void streamHandling()
    {
        QFETCH(int, row);
        const auto &[script, draft, answer, eventsRead, log] = m_streamCases.at(row);
        ScriptedContainer container({script});
        std::stop_source stop;
        // runGeneration runs synchronously on the test thread, so no event loop or worker is
        // involved.
        QCOMPARE(QwenEngine::runGeneration(container, builtFor(draft), 0.3f, stop.get_token()), answer);
        QCOMPARE(container.eventsRead(), eventsRead);
        // No stream is left open on any path, including a failure, which never creates a stream.
        QCOMPARE(container.openStreams(), 0);
        QCOMPARE(suggestionLog(), log);
    }

    // A cancelled generation answers none at its next event, or after reading,
    // and writes no log entry even when its text would have been dropped.
    void cancelledGenerationAnswersNone()
    {
        {
            ScriptedContainer container({{{}, {SC::chunk("fine"), SC::chunk(" words")}}});
            std::stop_source stop;
            // Cancelled before the call: one event is still read, so the stop is checked after
            // each event, not before the first.
            stop.request_stop();
            QCOMPARE(QwenEngine::runGeneration(container, builtFor("Draft "), 0.3f, stop.get_token()), std::nullopt);
            QCOMPARE(container.eventsRead(), 1);
            QCOMPARE(container.openStreams(), 0);
        }
        {
            // A default Script has no failure text and no steps, so its stream ends at once and
            // the stop is seen after reading.
            ScriptedContainer container(QList<Script>{Script{}}); // ends at once; cancellation seen after reading
            std::stop_source stop;
            stop.request_stop();
            QCOMPARE(QwenEngine::runGeneration(container, builtFor("Draft "), 0.3f, stop.get_token()), std::nullopt);
        }
        // Neither cancelled run logs "dropped", although their text would otherwise be dropped.
        QCOMPARE(suggestionLog(), QStringList{});
    }

    // A new request cancels the running generation, waits until it has ended,
    // and only then starts its own.
    void oneGenerationAtATime()
    {
        QwenEngine engine;
        // The first script holds its second chunk at the gate, so the first generation is stuck
        // mid-stream until openGate().
        auto container = std::make_shared<ScriptedContainer>(QList<Script>{
            {{}, {SC::chunk("first"), SC::gatedChunk(" answer"), SC::chunk(" more")}},
            {{}, {SC::chunk("second answer", 5)}}});
        engine.setContainer(container);

        auto first = engine.suggest(QStringLiteral("Draft one "), 0.3f);
        // Blocks this thread; the generation runs on another thread and reaches the gate without
        // the event loop.
        QVERIFY(container->waitUntilHeldAtGate());
        const std::shared_ptr<SuggestionRequest> firstTask = engine.running();
        QVERIFY(firstTask);

        auto second = engine.suggest(QStringLiteral("Draft two "), 0.3f);
        QVERIFY(firstTask->isCanceled());
        // firstTask is the engine's own generation task, distinct from the caller's request; only
        // the task is cancelled, and the caller still gets an answer.
        QVERIFY(!first->isCanceled()); // the first caller was not cancelled, its generation was
        // While the first generation is held, the second has not started.
        QTest::qWait(20);
        QCOMPARE(container->generations(), 1);
        QCOMPARE(engine.running(), firstTask);

        container->openGate();
        const auto firstAnswer = answerOf(first);
        QVERIFY(firstAnswer.has_value());
        // The gated chunk was read after the cancel, so the first caller answers none.
        QCOMPARE(*firstAnswer, std::nullopt);
        const auto secondAnswer = answerOf(second);
        QVERIFY(secondAnswer.has_value());
        QCOMPARE(*secondAnswer, std::optional<QString>(QStringLiteral("second answer")));

        // "release 1" comes before "start 2": the second generation began only after the first
        // stream was destroyed.
        QCOMPARE(container->journal(), (QStringList{"start 1", "release 1", "start 2", "release 2"}));
        QCOMPARE(container->mostOpenStreams(), 1);
        QCOMPARE(container->encoded().value(1), SuggestionPrompt::header() + QStringLiteral("Draft two"));
        QVERIFY(engine.running() != firstTask);
        QCOMPARE(suggestionLog(), QStringList{});
    }

    // A caller cancelled while it waits for the previous generation answers
    // none and starts nothing.
    void callerCancelledWhileWaiting()
    {
        QwenEngine engine;
        auto container = std::make_shared<ScriptedContainer>(QList<Script>{
            {{}, {SC::gatedChunk("first answer")}}, {{}, {SC::chunk("never started")}}});
        engine.setContainer(container);

        auto first = engine.suggest(QStringLiteral("Draft one "), 0.3f);
        QVERIFY(container->waitUntilHeldAtGate());
        const std::shared_ptr<SuggestionRequest> firstTask = engine.running();
        // This request waits behind the held first generation; it is cancelled before that one
        // ends.
        auto waiting = engine.suggest(QStringLiteral("Draft two "), 0.3f);
        waiting->cancel();
        container->openGate();

        const auto waitingAnswer = answerOf(waiting);
        QVERIFY(waitingAnswer.has_value());
        QCOMPARE(*waitingAnswer, std::nullopt);
        QVERIFY(answerOf(first).has_value());
        QTest::qWait(20); // room for a wrongly started generation to show up
        // One generation only: the cancelled waiter never encoded a prompt or started a stream.
        QCOMPARE(container->generations(), 1);
        QCOMPARE(engine.running(), firstTask);
        QCOMPARE(container->encoded().size(), 1);
    }

    // Cancelling the caller's request reaches the running generation at once,
    // from any thread.
    void callerCancelStopsGeneration()
    {
        QwenEngine engine;
        auto container = std::make_shared<ScriptedContainer>(QList<Script>{{{}, {SC::gatedChunk("fine words")}}});
        engine.setContainer(container);

        auto request = engine.suggest(QStringLiteral("Draft "), 0.3f);
        QVERIFY(container->waitUntilHeldAtGate());
        const std::shared_ptr<SuggestionRequest> task = engine.running();
        QVERIFY(!task->isCanceled());
        // cancel() comes from a thread without an event loop.
        std::thread canceller([&] { request->cancel(); });
        canceller.join();
        // The cancel reached the engine's task synchronously, with no queued event.
        QVERIFY(task->isCanceled()); // before any event loop turn
        container->openGate();
        const auto answer = answerOf(request);
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, std::nullopt); // "fine words" arrived but was not used
        // The gated chunk was read once and then discarded because of the stop.
        QCOMPARE(container->eventsRead(), 1);
        QCOMPARE(suggestionLog(), QStringList{});
    }

    void unloadDuringGeneration()
    {
        QwenEngine engine;
        auto container = std::make_shared<ScriptedContainer>(QList<Script>{{{}, {SC::gatedChunk("fine words")}}});
        engine.setContainer(container);

        auto request = engine.suggest(QStringLiteral("Draft "), 0.3f);
        QVERIFY(container->waitUntilHeldAtGate());
        const std::shared_ptr<SuggestionRequest> task = engine.running();
        QSignalSpy running(&engine, &QwenEngine::runningChanged);
        // unload cancels the running generation and drops the container, but leaves `running`
        // pointing to the task.
        engine.unload();
        QVERIFY(task->isCanceled());
        QVERIFY(!engine.container());
        container->openGate();
        const auto answer = answerOf(request);
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, std::nullopt);
        QCOMPARE(engine.running(), task);
        QVERIFY(task->isFinished());
        // runningChanged stays silent, because `running` still holds the same task.
        QCOMPARE(running.count(), 0);

        // Without a container the next request is skipped.
        const auto next = answerOf(engine.suggest(QStringLiteral("Draft "), 0.3f));
        QVERIFY(next.has_value() && !next->has_value());
        // Only the skip is logged; the cancelled generation wrote no entry.
        QCOMPARE(suggestionLog(), QStringList{"debug: skipped: model not ready"});
    }

    // The request handle: answers once, through the event loop, and a late
    // cancel changes nothing.
    void requestHandle()
    {
        auto request = SuggestionRequest::create();
        QSignalSpy finished(request.get(), &SuggestionRequest::finished);
        // The first finish wins; the second is ignored.
        request->finish(QStringLiteral("text"));
        request->finish(QStringLiteral("other"));
        // finished is not emitted while finish() runs, only from a later event loop turn.
        QCOMPARE(finished.count(), 0);
        QVERIFY(finished.wait(5000));
        QCOMPARE(request->result(), std::optional<QString>(QStringLiteral("text")));
        request->cancel();
        // Cancelling after the answer leaves the request uncancelled and emits nothing more.
        QVERIFY(!request->isCanceled());
        QTest::qWait(10);
        QCOMPARE(finished.count(), 1);

        // onFinished after the answer still hears it, from the event loop.
        std::optional<QString> heard;
        bool called = false;
        // Registering after the answer still delivers it, but only from the event loop, as the
        // next check shows.
        request->onFinished(this, [&](const std::optional<QString> &result) {
            heard = result;
            called = true;
        });
        QVERIFY(!called);
        QTRY_VERIFY(called);
        QCOMPARE(heard, std::optional<QString>(QStringLiteral("text")));
    }

private:
    // The row data of stateEquality_data, without the row name.
    struct StateCase
    {
        QwenEngine::State a, b;
        bool equal;
    };
    QList<StateCase> m_stateCases;
    // The row data of streamHandling_data, read back by index in streamHandling.
    struct StreamCase
    {
        Script script;
        QString draft;
        std::optional<QString> answer;
        int eventsRead;
        QStringList log;
    };
    QList<StreamCase> m_streamCases;
};

// A QCoreApplication-based main: the tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestQwenEngine)
#include "tst_qwenengine.moc"
