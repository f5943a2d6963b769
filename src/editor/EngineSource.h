#pragma once

#include "editor/SuggestionSource.h"

// The suggestion source of the running application: every question goes to
// the process-wide engine (QwenEngine::shared()), which is ready once its
// model has loaded. Reached through SuggestionSource::engine(); tests use a
// scripted source instead.
class EngineSource final : public SuggestionSource
{
public:
    bool isReady() const override;
    std::shared_ptr<SuggestionRequest> suggest(const QString &text, float temperature) override;
};
