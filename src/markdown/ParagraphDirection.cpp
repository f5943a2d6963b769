#include "markdown/ParagraphDirection.h"

#include <algorithm>

namespace ParagraphDirection {

using MarkdownRenderer::InlineRun;
using MarkdownRenderer::ParsedParagraph;
using MarkdownRenderer::Range;

Qt::LayoutDirection of(const QString &paragraph, const ParsedParagraph &parsed)
{
    // The markers a reader does not see; a link whose target is refused
    // shows as typed, markers and all.
    QList<Range> unseen;
    if (parsed.block.type == ParsedParagraph::Block::Heading && parsed.blockMarker)
        unseen.append(*parsed.blockMarker);
    for (const InlineRun &run : parsed.inlineRuns) {
        if (run.kind.type == InlineRun::Kind::Link && !MarkdownRenderer::linkURL(run.kind.target))
            continue;
        unseen.append(run.markers);
    }
    if (unseen.isEmpty())
        return ofPlain(paragraph);
    // Removed from the back, so the ranges still to go stay in place (runs
    // never overlap, and the heading marker comes before them all).
    std::sort(unseen.begin(), unseen.end(), [](const Range &a, const Range &b) { return a.location > b.location; });
    QString seen = paragraph;
    for (const Range &r : std::as_const(unseen)) {
        const int from = std::clamp(r.location, 0, int(seen.size()));
        seen.remove(from, std::clamp(r.length, 0, int(seen.size()) - from));
    }
    return ofPlain(seen);
}

Qt::LayoutDirection ofPlain(const QString &paragraph)
{
    return paragraph.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

} // namespace ParagraphDirection
