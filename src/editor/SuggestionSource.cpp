/*
 * Hands out one process-wide EngineSource, built on the first engine() call.
 */
#include "editor/SuggestionSource.h"

#include "editor/EngineSource.h"

SuggestionSource::~SuggestionSource() = default;

SuggestionSource &SuggestionSource::engine()
{
    static EngineSource source;
    return source;
}
