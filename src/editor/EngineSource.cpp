/*
 * Passes readiness checks and suggestion requests straight to the process-wide engine; ready means
 * its ready state.
 */
#include "editor/EngineSource.h"

#include "suggestions/QwenEngine.h"

bool EngineSource::isReady() const
{
    return QwenEngine::shared().state() == QwenEngine::State::ready();
}

std::shared_ptr<SuggestionRequest> EngineSource::suggest(const QString &text, float temperature)
{
    return QwenEngine::shared().suggest(text, temperature);
}
