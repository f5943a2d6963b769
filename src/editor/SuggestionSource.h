#pragma once

#include <QString>

#include <memory>

class SuggestionRequest;

// What the editor asks for a continuation: the process-wide engine in the
// application, a scripted stand-in in tests.
class SuggestionSource
{
public:
    virtual ~SuggestionSource();
    // Whether a generation can start at once (the engine's state is ready).
    virtual bool isReady() const = 0;
    // A continuation of text at the temperature; the answer comes through
    // the request (none: nothing to show).
    virtual std::shared_ptr<SuggestionRequest> suggest(const QString &text, float temperature) = 0;

    // The shared engine (QwenEngine::shared()).
    static SuggestionSource &engine();
};
