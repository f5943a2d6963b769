#include "markdown/PatternScan.h"

#include "text/IcuText.h"

#include <unicode/uregex.h>

#include <array>

using MarkdownRenderer::Pattern;
using MarkdownRenderer::Range;

namespace {

constexpr int patternCount = int(Pattern::Italic) + 1;

// Compiled once for the process (a function-local static is initialised
// exactly once even when threads race to it) and kept for its life: the
// thread-local clones share the compiled program, and threads may outlive
// static destruction.
const std::array<URegularExpression *, patternCount> &compiledPatterns()
{
    static const auto patterns = [] {
        std::array<URegularExpression *, patternCount> regex{};
        for (int i = 0; i < patternCount; ++i) {
            const QString text = MarkdownRenderer::patternText(Pattern(i));
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError;
            regex[i] = uregex_open(IcuText::uchars(text), int(text.size()), 0, &parseError, &status);
            if (U_FAILURE(status) || !regex[i])
                qFatal("Markdown pattern %d does not compile: %s", i, u_errorName(status));
        }
        return regex;
    }();
    return patterns;
}

// This thread's matchers. A clone shares the compiled program and owns only
// its match state: one small allocation per pattern and thread.
struct Matchers {
    std::array<URegularExpression *, patternCount> regex{};

    ~Matchers()
    {
        for (URegularExpression *r : regex)
            if (r)
                uregex_close(r);
    }

    URegularExpression *get(Pattern p)
    {
        const int i = int(p);
        if (!regex[i]) {
            UErrorCode status = U_ZERO_ERROR;
            regex[i] = uregex_clone(compiledPatterns()[i], &status);
            if (U_FAILURE(status) || !regex[i])
                qFatal("Markdown pattern %d cannot be cloned: %s", i, u_errorName(status));
        }
        return regex[i];
    }
};

thread_local Matchers matchers;

} // namespace

PatternScan::PatternScan(Pattern pattern, const QString &text) : m_re(matchers.get(pattern))
{
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(m_re, IcuText::uchars(text), int(text.size()), &status);
    m_ok = U_SUCCESS(status);
}

void PatternScan::setRegion(int start, int limit)
{
    UErrorCode status = U_ZERO_ERROR;
    uregex_setRegion(m_re, start, limit, &status);
    m_ok = m_ok && U_SUCCESS(status);
}

bool PatternScan::next()
{
    if (!m_ok)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool found = uregex_findNext(m_re, &status);
    return U_SUCCESS(status) && found;
}

std::optional<Range> PatternScan::group(int g) const
{
    UErrorCode status = U_ZERO_ERROR;
    const int start = uregex_start(m_re, g, &status);
    const int end = uregex_end(m_re, g, &status);
    if (U_FAILURE(status) || start < 0 || end < start)
        return std::nullopt;
    return Range{start, end - start};
}
