#include "export/ExportRenderer.h"

#include "export/EditorColors.h"
#include "export/FontResolver.h"
#include "markdown/MarkdownRenderer.h"
#include "markdown/ParagraphDirection.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <vector>

namespace ExportRenderer {

using MarkdownRenderer::InlineRun;
using MarkdownRenderer::ParsedParagraph;
using MarkdownRenderer::Range;

std::unique_ptr<QTextDocument> render(const QString &text, const QString &fontName, double fontSize)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);

    const QFont bodyFont = resolveFont(fontName, fontSize, false, FontUnit::Points);
    doc->setDefaultFont(bodyFont);
    const QColor black(Qt::black);
    // The light scheme's link colour: the page is white, whatever the
    // app's appearance.
    const QColor linkColor = EditorColors::lightLink();

    QTextCursor cursor(doc.get());
    cursor.beginEditBlock();
    // Every line feed ends a line, and a final one gives a final empty line.
    for (const QString &line : text.split(u'\n')) {
        const ParsedParagraph parsed = MarkdownRenderer::parseParagraph(line);

        QTextBlockFormat blockFormat;
        blockFormat.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
        blockFormat.setBottomMargin(4);
        QFont lineFont = bodyFont;
        switch (parsed.block.type) {
        case ParsedParagraph::Block::Heading:
            lineFont = resolveFont(fontName, fontSize * headingScale(parsed.block.level), true, FontUnit::Points);
            blockFormat.setTopMargin(10);
            break;
        case ParsedParagraph::Block::ListItem:
            // A hanging indent (set below, once the line's direction is
            // known): the first line starts at the margin, the lines it
            // wraps into start 18 pt in.
            blockFormat.setBottomMargin(2);
            break;
        case ParsedParagraph::Block::Body:
            break;
        }

        QTextCharFormat lineFormat;
        lineFormat.setFont(lineFont, QTextCharFormat::FontPropertiesAll);
        lineFormat.setForeground(black);

        // A carriage return before the line feed ends the line in the
        // editor's sense too ("\r\n" is one break); a QTextDocument cannot
        // hold it inside a block, so it is dropped rather than turned into
        // an extra empty paragraph.
        QString chars = line;
        if (chars.endsWith(u'\r'))
            chars.chop(1);
        std::vector<QTextCharFormat> formats(size_t(chars.size()), lineFormat);
        auto apply = [&](const Range &r, const std::function<void(QTextCharFormat &)> &change) {
            for (int i = r.location; i < r.end(); ++i)
                change(formats[size_t(i)]);
        };

        QList<Range> deletions;
        for (const InlineRun &run : parsed.inlineRuns) {
            switch (run.kind.type) {
            case InlineRun::Kind::Strikethrough:
                apply(run.content, [](QTextCharFormat &f) { f.setFontStrikeOut(true); });
                break;
            case InlineRun::Kind::Bold:
            case InlineRun::Kind::Italic: {
                // Converted from the line font, so bold inside a heading
                // stays bold and italic there becomes bold italic.
                QFont converted = lineFont;
                if (run.kind.type == InlineRun::Kind::Bold)
                    converted.setWeight(QFont::Bold);
                else
                    converted.setItalic(true);
                apply(run.content, [&](QTextCharFormat &f) { f.setFont(converted, QTextCharFormat::FontPropertiesAll); });
                break;
            }
            case InlineRun::Kind::Link: {
                const auto url = MarkdownRenderer::linkURL(run.kind.target);
                if (!url)
                    continue; // refused target: the link stays as typed
                const QString href = QString::fromLatin1(url->toEncoded());
                apply(run.content, [&](QTextCharFormat &f) {
                    f.setForeground(linkColor);
                    f.setFontUnderline(true);
                    f.setAnchor(true);
                    f.setAnchorHref(href);
                });
                break;
            }
            }
            deletions.append(run.markers);
        }

        if (parsed.blockMarker) {
            if (parsed.block.type == ParsedParagraph::Block::Heading) {
                deletions.append(*parsed.blockMarker);
            } else if (parsed.block.type == ParsedParagraph::Block::ListItem && !parsed.block.ordered) {
                // The marker holds exactly one of "-", "*", "+" (the bullet);
                // indentation and blanks stay, so no range moves.
                for (int i = parsed.blockMarker->location; i < parsed.blockMarker->end(); ++i) {
                    const QChar c = chars.at(i);
                    if (c == u'-' || c == u'*' || c == u'+')
                        chars[i] = QChar(0x2022);
                }
            }
        }

        // Delete from the back so the ranges still to go stay in place.
        std::sort(deletions.begin(), deletions.end(),
                  [](const Range &a, const Range &b) { return a.location > b.location; });
        for (const Range &r : std::as_const(deletions)) {
            chars.remove(r.location, r.length);
            formats.erase(formats.begin() + r.location, formats.begin() + r.end());
        }

        // Every line reads the way its text does (the editor asks the same
        // question of the same paragraph), and a list item's indent is on
        // the side where its lines start.
        const Qt::LayoutDirection direction = ParagraphDirection::of(line, parsed);
        blockFormat.setLayoutDirection(direction);
        if (parsed.block.type == ParsedParagraph::Block::ListItem) {
            if (direction == Qt::RightToLeft)
                blockFormat.setRightMargin(18);
            else
                blockFormat.setLeftMargin(18);
            blockFormat.setTextIndent(-18);
        }

        cursor.setBlockFormat(blockFormat);
        cursor.setBlockCharFormat(lineFormat);
        int segmentStart = 0;
        for (int i = 1; i <= chars.size(); ++i) {
            if (i == chars.size() || formats[size_t(i)] != formats[size_t(segmentStart)]) {
                cursor.insertText(chars.mid(segmentStart, i - segmentStart), formats[size_t(segmentStart)]);
                segmentStart = i;
            }
        }
        // The line feed after the line, with the line's font and style.
        cursor.insertBlock(blockFormat, lineFormat);
    }
    cursor.endEditBlock();
    return doc;
}

} // namespace ExportRenderer
