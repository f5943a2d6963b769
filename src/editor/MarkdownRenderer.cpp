#include "editor/MarkdownRenderer.h"

#include "editor/EditorColors.h"
#include "editor/FontResolver.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <unicode/uregex.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace MarkdownRenderer {

namespace {

constexpr int patternCount = 8;

// The pattern texts, exactly as the parser's rules are written (ICU syntax).
const char16_t *const patternTexts[patternCount] = {
    u"^(#{1,3})[ \\t]+",                                // Heading
    u"^[ \\t]*(>|```|\\|)",                             // UnstyledLine
    u"`[^`\\n]+`",                                      // CodeSpan
    u"^([ \\t]*)(?:([-*+])|(\\d{1,6})\\.)([ \\t]+)",    // ListItem
    u"(?<!!)\\[([^\\[\\]\\n]*)\\]\\(([^()\\s]+)\\)",    // Link
    u"\\*\\*([^*\\n]+?)\\*\\*",                         // Bold
    u"~~([^~\\n]+?)~~",                                 // Strikethrough
    u"(?<![*\\w])\\*([^*\\n]+?)\\*(?!\\*)",             // Italic
};

// The compiled patterns, built once for the process (a function-local static
// is initialised exactly once even when threads race to it). ICU's
// URegularExpression carries its match state, so it is never matched
// directly: each thread works on its own clones (see Matchers).
struct CompiledPatterns {
    std::array<URegularExpression *, patternCount> regex{};

    CompiledPatterns()
    {
        for (int i = 0; i < patternCount; ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError;
            regex[i] = uregex_open(reinterpret_cast<const UChar *>(patternTexts[i]), -1, 0, &parseError, &status);
            if (U_FAILURE(status) || !regex[i])
                qFatal("Markdown pattern %d does not compile: %s", i, u_errorName(status));
        }
    }
    // Kept for the life of the process: thread-local clones share the
    // compiled pattern, and threads may outlive static destruction order.
};

const CompiledPatterns &compiledPatterns()
{
    static const CompiledPatterns patterns;
    return patterns;
}

// Per-thread matchers cloned from the shared compiled patterns on first use
// in that thread. A clone shares the compiled program and only owns its
// match state, so this costs one small allocation per pattern and thread.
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
        const int i = static_cast<int>(p);
        if (!regex[i]) {
            UErrorCode status = U_ZERO_ERROR;
            regex[i] = uregex_clone(compiledPatterns().regex[i], &status);
            if (U_FAILURE(status) || !regex[i])
                qFatal("Markdown pattern %d cannot be cloned: %s", i, u_errorName(status));
        }
        return regex[i];
    }
};

thread_local Matchers matchers;

// A matcher bound to one text. The text must outlive the scan.
class Scan
{
public:
    Scan(Pattern p, const QString &text) : m_re(matchers.get(p))
    {
        UErrorCode status = U_ZERO_ERROR;
        uregex_setText(m_re, reinterpret_cast<const UChar *>(text.constData()), int(text.size()), &status);
        m_ok = U_SUCCESS(status);
    }
    // Restricts matching to [start, limit). The bounds are anchoring and
    // opaque (ICU's defaults): "^" matches at start, and look-behinds do not
    // see the characters before it.
    void setRegion(int start, int limit)
    {
        UErrorCode status = U_ZERO_ERROR;
        uregex_setRegion(m_re, start, limit, &status);
        m_ok = m_ok && U_SUCCESS(status);
    }
    bool next()
    {
        if (!m_ok)
            return false;
        UErrorCode status = U_ZERO_ERROR;
        const bool found = uregex_findNext(m_re, &status);
        return U_SUCCESS(status) && found;
    }
    // The range of a group; none when the group took no part in the match.
    std::optional<Range> group(int g) const
    {
        UErrorCode status = U_ZERO_ERROR;
        const int start = uregex_start(m_re, g, &status);
        const int end = uregex_end(m_re, g, &status);
        if (U_FAILURE(status) || start < 0 || end < start)
            return std::nullopt;
        return Range{start, end - start};
    }
    Range whole() const { return group(0).value_or(Range{}); }

private:
    URegularExpression *m_re;
    bool m_ok = false;
};

QString textOf(const QString &text, const Range &r)
{
    return text.mid(r.location, r.length);
}

} // namespace

QString patternText(Pattern pattern)
{
    return QString::fromUtf16(patternTexts[static_cast<int>(pattern)]);
}

std::optional<ListMarker> listMarker(const QString &paragraph)
{
    Scan scan(Pattern::ListItem, paragraph);
    if (!scan.next())
        return std::nullopt;

    ListMarker marker;
    marker.range = scan.whole();
    if (const auto indent = scan.group(1))
        marker.indent = textOf(paragraph, *indent);

    if (const auto bullet = scan.group(2)) {
        marker.token = textOf(paragraph, *bullet);
        marker.tokenRange = *bullet;
    } else if (const auto digits = scan.group(3)) {
        marker.token = QStringLiteral("-");
        marker.tokenRange = Range{digits->location, digits->length + 1};
        // Only ASCII digits read as a number; the pattern's \d also admits
        // other decimal digits, which leave the number empty. At most six
        // digits, so the value always fits.
        const QString digitText = textOf(paragraph, *digits);
        bool ascii = !digitText.isEmpty();
        int value = 0;
        for (QChar c : digitText) {
            if (c < u'0' || c > u'9') {
                ascii = false;
                break;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        if (ascii)
            marker.number = value;
    }
    return marker;
}

ParsedParagraph parseParagraph(const QString &paragraph)
{
    ParsedParagraph result;
    const int length = int(paragraph.size());

    {
        Scan unstyled(Pattern::UnstyledLine, paragraph);
        if (unstyled.next())
            return result; // quote, code fence or table: plain body, nothing inside styled
    }

    int start = 0;
    {
        Scan heading(Pattern::Heading, paragraph);
        if (heading.next()) {
            const Range marker = heading.whole();
            result.block = ParsedParagraph::Block::heading(heading.group(1)->length);
            result.blockMarker = marker;
            start = marker.end();
        } else if (const auto marker = listMarker(paragraph)) {
            result.block = ParsedParagraph::Block::listItem(marker->number.has_value());
            result.blockMarker = marker->range;
            start = marker->range.end();
        }
    }

    if (start >= length)
        return result;

    // Indices already taken by a code span or an accepted run. A match that
    // touches any of them is skipped, which makes the precedence strict:
    // code spans, then links, bold, strikethrough, italic.
    std::vector<char> claimed(size_t(length), 0);
    auto touchesClaimed = [&](const Range &r) {
        for (int i = r.location; i < r.end(); ++i)
            if (claimed[size_t(i)])
                return true;
        return false;
    };
    auto claim = [&](const Range &r) {
        for (int i = r.location; i < r.end(); ++i)
            claimed[size_t(i)] = 1;
    };

    // Every inline pattern needs one literal character; a scan whose
    // character does not occur in the range cannot match and is skipped
    // (most paragraphs hold no markers at all).
    auto holds = [&](char16_t c) { return paragraph.indexOf(QChar(c), start) >= 0; };

    if (holds(u'`')) {
        Scan code(Pattern::CodeSpan, paragraph);
        code.setRegion(start, length);
        while (code.next())
            claim(code.whole());
    }

    const bool hasStar = holds(u'*');
    const struct {
        Pattern pattern;
        bool possible;
    } inlineScans[] = {{Pattern::Link, holds(u'[')},
                       {Pattern::Bold, hasStar},
                       {Pattern::Strikethrough, holds(u'~')},
                       {Pattern::Italic, hasStar}};
    for (const auto &[p, possible] : inlineScans) {
        if (!possible)
            continue;
        Scan scan(p, paragraph);
        scan.setRegion(start, length);
        while (scan.next()) {
            const Range m = scan.whole();
            if (touchesClaimed(m))
                continue;
            claim(m);
            const Range g1 = scan.group(1).value_or(Range{m.location, 0});
            InlineRun run;
            run.content = g1;
            switch (p) {
            case Pattern::Link:
                run.kind = InlineRun::Kind::link(textOf(paragraph, scan.group(2).value_or(Range{})));
                run.markers = {Range{m.location, 1}, Range{g1.end(), m.end() - g1.end()}};
                break;
            case Pattern::Bold:
            case Pattern::Strikethrough:
                run.kind = p == Pattern::Bold ? InlineRun::Kind::Bold : InlineRun::Kind::Strikethrough;
                run.markers = {Range{m.location, 2}, Range{m.end() - 2, 2}};
                break;
            default:
                run.kind = InlineRun::Kind::Italic;
                run.markers = {Range{m.location, 1}, Range{m.end() - 1, 1}};
                break;
            }
            result.inlineRuns.append(run);
        }
    }

    std::sort(result.inlineRuns.begin(), result.inlineRuns.end(),
              [](const InlineRun &a, const InlineRun &b) { return a.content.location < b.content.location; });
    return result;
}

std::optional<QUrl> linkURL(const QString &target)
{
    QUrl url(target, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.scheme().isEmpty()) {
        url = QUrl(QStringLiteral("https://") + target, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return std::nullopt;
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto")
        return url;
    return std::nullopt;
}

} // namespace MarkdownRenderer


// ---------------------------------------------------------------------------
// Export rendering and PDF
// ---------------------------------------------------------------------------

namespace MarkdownRenderer {

namespace {

double headingScale(int level)
{
    switch (level) {
    case 1: return 1.6;
    case 2: return 1.35;
    default: return 1.15;
    }
}

// The export's link colour: the light scheme's, since the page is always
// white with black text, whatever the app's appearance.
QColor exportLinkColor()
{
    return EditorColors::lightLink();
}

// Splits at every line feed; a final line feed yields a final empty line,
// and a carriage return before a line feed stays at the end of its line.
QStringList exportLines(const QString &text)
{
    return text.split(u'\n');
}

} // namespace

std::unique_ptr<QTextDocument> render(const QString &text, const QString &fontName, double fontSize)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);

    const QFont bodyFont = resolveFont(fontName, fontSize, false, FontUnit::Points);
    doc->setDefaultFont(bodyFont);
    const QColor black(Qt::black);
    const QColor linkColor = exportLinkColor();

    QTextCursor cursor(doc.get());
    cursor.beginEditBlock();
    for (const QString &line : exportLines(text)) {
        const ParsedParagraph parsed = parseParagraph(line);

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
                const auto url = linkURL(run.kind.target);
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

        if (parsed.block.type == ParsedParagraph::Block::ListItem) {
            // The indent is on the side where the line starts: the right
            // for an item whose text reads right to left (its first strong
            // character, as the layout decides it).
            const bool rightToLeft = chars.isRightToLeft();
            blockFormat.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            if (rightToLeft)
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

namespace {

// The page: US Letter, portrait, 72 pt margins on every side, so the text
// area is 468 × 648 pt.
constexpr double pageWidthPt = 612, pageHeightPt = 792, marginPt = 72;

// The PDF is drawn on a grid of 1/20 pt. Qt sizes fonts in whole device
// units, so a heading of 22.95 pt stays 22.95 pt instead of 23; design
// metrics keep glyph advances unrounded.
constexpr int unitsPerPoint = 20;

bool isBlank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Lays out one line of `layout` in `width` device units. Qt never ends a
// line inside the white space it starts with, and always puts the first
// glyph after it on the same line, even when that glyph runs past the
// line's end. Such a line is laid out again so narrow that the white space
// alone fills it: the blanks then make the line (hanging past its end,
// where they show nothing), and the glyph starts the next one.
void fitLine(const QString &text, QTextLine &line, double width)
{
    line.setLineWidth(width);
    // A hundredth of a point for the rounding of advances.
    const double tolerance = unitsPerPoint / 100.0;
    if (line.naturalTextWidth() > width + tolerance && line.textLength() > 0
        && line.textStart() < text.size() && text.at(line.textStart()).isSpace())
        line.setLineWidth(tolerance);
}

// Draws the rendered document on the writer's pages. Each block's lines are
// laid out here, in the writer's units, and every line is placed by this
// loop: a line whose box would reach past the text area's bottom starts the
// next page, and so does everything after it. (Qt's own pagination keeps
// positions as fixed-point numbers and, restarting from saved positions,
// can let a line hang across the bottom margin.) A page is begun only for a
// line that shows something, so the empty line after the last one never
// makes a blank page. False when a line cannot be laid out or drawn.
bool drawPages(QTextDocument *doc, QPdfWriter &writer, QPainter &painter)
{
    const double pageWidth = writer.width();
    const double pageHeight = writer.height();
    QTextOption baseOption = doc->defaultTextOption();
    baseOption.setUseDesignMetrics(true);
    baseOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    int page = 0;        // the page the next line goes on
    int begunPages = 1;  // pages the writer has started
    double y = 0;        // where the next block may start on `page`
    double spaceAfterPrevious = 0;
    std::vector<int> linePages;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const double left = format.leftMargin() * unitsPerPoint;
        const double right = format.rightMargin() * unitsPerPoint;
        const double indent = format.textIndent() * unitsPerPoint;
        const double lineSpacing = format.lineHeightType() == QTextBlockFormat::LineDistanceHeight
            ? format.lineHeight() * unitsPerPoint
            : 0;
        // The space between two blocks is the sum of the space after the
        // one above and the space before this one.
        const double gap = spaceAfterPrevious + format.topMargin() * unitsPerPoint;
        spaceAfterPrevious = format.bottomMargin() * unitsPerPoint;

        // A right-to-left paragraph starts at the right: its lines are
        // aligned there and its first-line indent is taken on that side.
        const bool rightToLeft = block.textDirection() == Qt::RightToLeft;
        QTextOption option = baseOption;
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        const QString text = block.text();
        QTextLayout *layout = block.layout();
        layout->setTextOption(option);
        layout->setPosition(QPointF(0, 0));

        linePages.clear();
        layout->beginLayout();
        for (bool first = true;; first = false) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            const double firstIndent = first ? indent : 0;
            fitLine(text, line, std::max(1.0, pageWidth - left - right - firstIndent));
            const double height = line.height();
            if (!std::isfinite(height) || height <= 0 || height > pageHeight || !std::isfinite(line.naturalTextWidth())) {
                layout->endLayout();
                return false; // a font that cannot be used, or a line taller than the page
            }
            double top = first && y > 0 ? y + gap : y;
            if (top + height > pageHeight) {
                ++page;
                top = 0;
            }
            line.setPosition(QPointF(rightToLeft ? left : left + firstIndent, top));
            linePages.push_back(page);
            y = top + height + lineSpacing;
        }
        layout->endLayout();

        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (linePages[size_t(i)] >= begunPages) {
                if (isBlank(text.mid(line.textStart(), line.textLength())))
                    continue; // nothing to show: no page is begun for it
                for (; begunPages <= linePages[size_t(i)]; ++begunPages)
                    if (!writer.newPage())
                        return false;
            }
            line.draw(&painter, QPointF(0, 0));
        }
        // Drawn: the lines are not needed any more.
        layout->clearLayout();
    }
    return true;
}

} // namespace

std::optional<QByteArray> pdfData(const QString &text, const QString &fontName, double fontSize)
{
    // No font can be made at a size that is not a positive number: the
    // document would print no text at all.
    if (!std::isfinite(fontSize) || fontSize <= 0)
        return std::nullopt;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return std::nullopt;
        QPdfWriter writer(&buffer);
        if (!writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                              QMarginsF(marginPt, marginPt, marginPt, marginPt), QPageLayout::Point)))
            return std::nullopt;
        writer.setResolution(72 * unitsPerPoint);
        // The painter's origin is the top-left corner of the text area.
        if (std::abs(writer.width() - (pageWidthPt - 2 * marginPt) * unitsPerPoint) > 1
            || std::abs(writer.height() - (pageHeightPt - 2 * marginPt) * unitsPerPoint) > 1)
            return std::nullopt;

        const std::unique_ptr<QTextDocument> doc = render(text, fontName, fontSize);
        // Fonts are resolved for the writer's resolution. No page size is
        // given to the document, so its own layout never runs: drawPages
        // lays out every block itself.
        doc->documentLayout()->setPaintDevice(&writer);

        QPainter painter;
        if (!painter.begin(&writer))
            return std::nullopt;
        painter.setPen(Qt::black);
        const bool drawn = drawPages(doc.get(), writer, painter);
        if (!painter.end() || !drawn)
            return std::nullopt;
    }
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace MarkdownRenderer
