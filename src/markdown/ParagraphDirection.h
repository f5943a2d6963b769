#pragma once

#include "markdown/MarkdownRenderer.h"

#include <QString>

// Which way a paragraph reads: the direction of its first strong character
// (Unicode's paragraph rule, isolates skipped), left to right when it has
// none. Only the characters a reader sees count: the heading marker and the
// markers of styled inline runs (a link's brackets and target, asterisks,
// tildes) are left out, since the page drops them and the editor hides them
// outside the caret's paragraph. So "[123](https://x.org) שלום" reads right
// to left, as printed, and a paragraph keeps its direction while the caret
// is in it and its markers show.
//
// The editor and the PDF export both ask here, so a paragraph lines up on
// the same side on screen and on paper.
namespace ParagraphDirection {

// `paragraph` as parsed into `parsed` (it may end with its line terminator).
Qt::LayoutDirection of(const QString &paragraph, const MarkdownRenderer::ParsedParagraph &parsed);
// A paragraph shown without Markdown: every character counts.
Qt::LayoutDirection ofPlain(const QString &paragraph);

} // namespace ParagraphDirection
