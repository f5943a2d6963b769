#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

// The language-model runtime as the suggestion engine sees it: a loaded model
// with its tokenizer. No runtime ships with this build; tests drive the engine
// with a scripted container.
class ModelContainer
{
public:
    // Sampling and cache settings of one generation.
    struct GenerateParameters
    {
        int maxTokens = 24;
        float temperature = 0.6f;
        float topP = 1.0f;
        int topK = 0; // 0: off
        float minP = 0.0f;
        std::optional<float> repetitionPenalty = 1.15f;
        int repetitionContextSize = 64;
        std::optional<float> presencePenalty;
        int presenceContextSize = 20;
        std::optional<float> frequencyPenalty;
        int frequencyContextSize = 20;
        int prefillStepSize = 512;
        std::optional<int> maxKVSize;  // none: no size limit
        std::optional<int> kvBits;     // none: no quantisation
        int kvGroupSize = 64;
        int quantizedKVStart = 0;

        friend bool operator==(const GenerateParameters &, const GenerateParameters &) = default;
    };

    // The model input: token ids as a one-dimensional integer array; no
    // attention mask, image or video.
    struct Input
    {
        QList<qint32> tokens;
    };

    // One event of a generation's stream.
    struct Event
    {
        enum class Kind { chunk, info, toolCall };
        Kind kind = Kind::chunk;
        QString text; // the text of a chunk; empty otherwise

        static Event chunk(const QString &text) { return {Kind::chunk, text}; }
        static Event info() { return {Kind::info, {}}; }
        static Event toolCall() { return {Kind::toolCall, {}}; }
    };

    // The events of one generation, in order. The consumer may stop reading at
    // any time; destroying the stream releases it.
    class EventStream
    {
    public:
        virtual ~EventStream() = default;
        // Blocks until the next event arrives; none at the end of the stream.
        virtual std::optional<Event> next() = 0;
    };

    // A started generation: its stream, or the error that failed it at once.
    struct Generation
    {
        std::unique_ptr<EventStream> stream;
        QString error; // the error's description when stream is null
    };

    virtual ~ModelContainer() = default;

    // Runs body with exclusive use of the model and its tokenizer; another
    // caller waits meanwhile.
    void perform(const std::function<void(ModelContainer &)> &body)
    {
        std::lock_guard lock(m_access);
        body(*this);
    }

    // Token ids of text with the tokenizer's default encoding (special tokens
    // added). Called inside perform().
    virtual QList<qint32> encode(const QString &text) = 0;

    // Starts a generation from input with parameters. wiredMemoryBytes reserves
    // wired memory for it (none: no reservation). stop is the caller's
    // cancellation; a runtime may use it to end its stream early.
    virtual Generation generate(const Input &input, const GenerateParameters &parameters,
                                std::optional<qint64> wiredMemoryBytes, std::stop_token stop) = 0;

private:
    std::mutex m_access;
};
