#pragma once

#include "markdown/MarkdownRenderer.h"

#include <optional>

struct URegularExpression;

// One of the parser's patterns bound to one text, on the calling thread's
// own matcher. Each pattern is compiled once per process; every thread
// matches with its own clone of it (an ICU matcher carries its match state),
// made on the thread's first use. The text must outlive the scan, and a
// thread runs one scan per pattern at a time.
class PatternScan
{
public:
    PatternScan(MarkdownRenderer::Pattern pattern, const QString &text);

    // Restricts matching to [start, limit). The bounds are anchoring and
    // opaque (ICU's defaults): "^" matches at start, and look-behinds do not
    // see the characters before it.
    void setRegion(int start, int limit);
    // The next match; false when there is none.
    bool next();
    // The range of a group; none when the group took no part in the match.
    std::optional<MarkdownRenderer::Range> group(int g) const;
    MarkdownRenderer::Range whole() const { return group(0).value_or(MarkdownRenderer::Range{}); }

private:
    URegularExpression *m_re;
    bool m_ok = false;
};
