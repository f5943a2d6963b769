#pragma once

#include "suggestions/ModelContainer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A ModelContainer that plays scripted generations: each generate() call
// takes the next script (the last one repeats). A script either fails at once
// or yields its steps in order; a step may first sleep, or block until the
// test opens the gate, so tests can hold a generation in the middle of its
// stream. Everything it saw is recorded in `journal` (thread-safe).
class ScriptedContainer final : public ModelContainer
{
public:
    struct Step
    {
        Event event;
        int delayMs = 0;
        bool waitForGate = false; // block before yielding until openGate()
    };
    struct Script
    {
        QString failure; // non-empty: generate() fails at once with it
        QList<Step> steps;
    };

    static Step chunk(const QString &text, int delayMs = 0) { return {Event::chunk(text), delayMs, false}; }
    static Step gatedChunk(const QString &text) { return {Event::chunk(text), 0, true}; }
    static Step info() { return {Event::info(), 0, false}; }
    static Step toolCall() { return {Event::toolCall(), 0, false}; }

    explicit ScriptedContainer(QList<Script> scripts) : m_scripts(std::move(scripts)) {}

    // Lets every step that waits for the gate (now or later) go on.
    void openGate()
    {
        std::lock_guard lock(m_mutex);
        m_gateOpen = true;
        m_changed.notify_all();
    }

    // Blocks (for at most timeoutMs) until `count` generations have started.
    bool waitForGenerations(int count, int timeoutMs = 5000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_generations >= count; });
    }
    // Blocks until a stream waits at the gate.
    bool waitUntilHeldAtGate(int timeoutMs = 5000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_heldAtGate; });
    }

    QStringList journal() const
    {
        std::lock_guard lock(m_mutex);
        return m_journal;
    }
    QStringList encoded() const
    {
        std::lock_guard lock(m_mutex);
        return m_encoded;
    }
    // The threads that encoded, in order.
    QList<std::thread::id> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    QList<QList<qint32>> inputs() const
    {
        std::lock_guard lock(m_mutex);
        return m_inputs;
    }
    QList<GenerateParameters> parameters() const
    {
        std::lock_guard lock(m_mutex);
        return m_parameters;
    }
    QList<std::optional<qint64>> wiredMemory() const
    {
        std::lock_guard lock(m_mutex);
        return m_wired;
    }
    int generations() const
    {
        std::lock_guard lock(m_mutex);
        return m_generations;
    }
    int eventsRead() const
    {
        std::lock_guard lock(m_mutex);
        return m_eventsRead;
    }
    int openStreams() const
    {
        std::lock_guard lock(m_mutex);
        return m_openStreams;
    }
    int mostOpenStreams() const
    {
        std::lock_guard lock(m_mutex);
        return m_mostOpenStreams;
    }

    // Token ids: the UTF-16 units of the text, after a begin-of-text id.
    QList<qint32> encode(const QString &text) override
    {
        QList<qint32> ids{-1};
        for (QChar c : text)
            ids.append(c.unicode());
        std::lock_guard lock(m_mutex);
        m_encoded.append(text);
        m_threads.append(std::this_thread::get_id());
        return ids;
    }

    Generation generate(const Input &input, const GenerateParameters &parameters, std::optional<qint64> wired,
                        std::stop_token) override
    {
        std::lock_guard lock(m_mutex);
        const Script script = m_scripts.at(qMin(m_generations, int(m_scripts.size()) - 1));
        const int number = ++m_generations;
        m_inputs.append(input.tokens);
        m_parameters.append(parameters);
        m_wired.append(wired);
        m_changed.notify_all();
        if (!script.failure.isEmpty()) {
            m_journal.append(QStringLiteral("fail %1").arg(number));
            return Generation{nullptr, script.failure};
        }
        m_journal.append(QStringLiteral("start %1").arg(number));
        ++m_openStreams;
        m_mostOpenStreams = qMax(m_mostOpenStreams, m_openStreams);
        return Generation{std::make_unique<Stream>(this, script.steps, number), QString()};
    }

private:
    class Stream final : public EventStream
    {
    public:
        Stream(ScriptedContainer *owner, QList<Step> steps, int number)
            : m_owner(owner), m_steps(std::move(steps)), m_number(number)
        {
        }
        ~Stream() override
        {
            std::lock_guard lock(m_owner->m_mutex);
            --m_owner->m_openStreams;
            m_owner->m_journal.append(QStringLiteral("release %1").arg(m_number));
            m_owner->m_changed.notify_all();
        }
        std::optional<Event> next() override
        {
            if (m_next >= m_steps.size())
                return std::nullopt;
            const Step step = m_steps.at(m_next++);
            if (step.delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
            std::unique_lock lock(m_owner->m_mutex);
            if (step.waitForGate) {
                m_owner->m_heldAtGate = true;
                m_owner->m_changed.notify_all();
                // Bounded, so a failing test cannot hang the suite.
                m_owner->m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_owner->m_gateOpen; });
                m_owner->m_heldAtGate = false;
            }
            ++m_owner->m_eventsRead;
            return step.event;
        }

    private:
        ScriptedContainer *m_owner;
        QList<Step> m_steps;
        int m_number;
        qsizetype m_next = 0;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<Script> m_scripts;
    bool m_gateOpen = false;
    bool m_heldAtGate = false;
    int m_generations = 0;
    int m_eventsRead = 0;
    int m_openStreams = 0;
    int m_mostOpenStreams = 0;
    QStringList m_journal;
    QStringList m_encoded;
    QList<std::thread::id> m_threads;
    QList<QList<qint32>> m_inputs;
    QList<GenerateParameters> m_parameters;
    QList<std::optional<qint64>> m_wired;
};
