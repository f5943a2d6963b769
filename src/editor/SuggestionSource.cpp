#include "editor/SuggestionSource.h"

#include "suggestions/QwenEngine.h"

SuggestionSource::~SuggestionSource() = default;

namespace {

class EngineSource final : public SuggestionSource
{
public:
    bool isReady() const override { return QwenEngine::shared().state() == QwenEngine::State::ready(); }
    std::shared_ptr<SuggestionRequest> suggest(const QString &text, float temperature) override
    {
        return QwenEngine::shared().suggest(text, temperature);
    }
};

} // namespace

SuggestionSource &SuggestionSource::engine()
{
    static EngineSource source;
    return source;
}
