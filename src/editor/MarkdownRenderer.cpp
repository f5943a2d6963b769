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

#include <QtGlobal>

// Qt Gui's default resolution, the base its document layout scales
// vertical spacing from (exported by Qt Gui).
Q_GUI_EXPORT int qt_defaultDpi();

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

// Qt's document layout differs from the rendered style in two ways on a
// device of another resolution than Qt's default one: vertical block
// margins and line distances are scaled by device dpi / default dpi, while
// horizontal margins and indents are taken as device units; and two
// neighbouring blocks' margins collapse to the larger one. The PDF is laid
// out on a device of `unitsPerPoint` units per point, so each gap is set on
// the lower block alone, as the sum of the space after the block above and
// the space before this one, and every length is pre-scaled to come out in
// points.
void prepareForPointLayout(QTextDocument *doc, int unitsPerPoint)
{
    const double vertical = qt_defaultDpi() / 72.0;
    const double horizontal = unitsPerPoint;
    double spaceAfterPrevious = 0;
    QTextCursor cursor(doc);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const double before = block == doc->begin() ? format.topMargin() : spaceAfterPrevious + format.topMargin();
        spaceAfterPrevious = format.bottomMargin();
        format.setTopMargin(before * vertical);
        format.setBottomMargin(0);
        if (format.lineHeightType() == QTextBlockFormat::LineDistanceHeight)
            format.setLineHeight(format.lineHeight() * vertical, QTextBlockFormat::LineDistanceHeight);
        format.setLeftMargin(format.leftMargin() * horizontal);
        format.setRightMargin(format.rightMargin() * horizontal);
        format.setTextIndent(format.textIndent() * horizontal);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

// Whether the laid-out blocks run down the pages in order and stay within
// the range the layout's fixed-point coordinates can hold (2^25 units; half
// of that is asked for, so no sum inside the layout came near the end).
bool layoutFitsCoordinates(QTextDocument *doc)
{
    constexpr double limit = double(1 << 24);
    double previousTop = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QRectF r = doc->documentLayout()->blockBoundingRect(block);
        if (r.top() < previousTop || r.bottom() > limit)
            return false;
        previousTop = r.top();
    }
    return true;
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
            // A hanging indent: the first line starts at the margin, the
            // lines it wraps into start 18 pt in.
            blockFormat.setLeftMargin(18);
            blockFormat.setTextIndent(-18);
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

std::optional<QByteArray> pdfData(const QString &text, const QString &fontName, double fontSize)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return std::nullopt;
        QPdfWriter writer(&buffer);
        // US Letter, portrait, 72 pt margins on every side: a 468 × 648 pt
        // text area. The painter's origin is the top-left of that area.
        if (!writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                              QMarginsF(72, 72, 72, 72), QPageLayout::Point)))
            return std::nullopt;

        // Fonts are sized in whole device units, so the layout runs on a
        // grid of 1/20 pt: a heading of 22.95 pt stays 22.95 pt, not 23.
        // A document too long for the layout's coordinates on that grid is
        // laid out again at one unit per point, where only the heading
        // sizes are rounded. Design metrics keep glyph advances unrounded.
        // QTextDocument::print would add its own 2 cm margins and page
        // numbers to an unpaginated document, so the pages are drawn here.
        std::unique_ptr<QTextDocument> doc;
        for (const int unitsPerPoint : {20, 1}) {
            doc = render(text, fontName, fontSize);
            writer.setResolution(72 * unitsPerPoint);
            QTextOption option = doc->defaultTextOption();
            option.setUseDesignMetrics(true);
            doc->setDefaultTextOption(option);
            prepareForPointLayout(doc.get(), unitsPerPoint);
            doc->documentLayout()->setPaintDevice(&writer);
            doc->setPageSize(QSizeF(writer.width(), writer.height()));
            if (layoutFitsCoordinates(doc.get()))
                break;
        }
        const QSizeF page(writer.width(), writer.height());

        QPainter painter;
        if (!painter.begin(&writer))
            return std::nullopt;
        painter.setPen(Qt::black);
        // Counting the pages finishes the layout of the whole document.
        const int pages = doc->pageCount();
        // Each line is drawn on the page where its top lies. The layout has
        // already moved a line that would cross a page's bottom onto the next
        // page. (The layout's own drawing is not used: asked for one page, it
        // also draws the last line above that page, which would print it a
        // second time in the next page's top margin.)
        const double pageHeight = page.height();
        int pageIndex = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *layout = block.layout();
            const QPointF origin = layout->position();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const double top = origin.y() + line.y();
                // A hair of tolerance for a top that lands a rounding error
                // short of the page's top edge.
                const int linePage = std::max(0, int(std::floor((top + 0.01) / pageHeight)));
                while (pageIndex < linePage) {
                    if (!writer.newPage())
                        return std::nullopt;
                    ++pageIndex;
                }
                line.draw(&painter, QPointF(origin.x(), origin.y() - pageIndex * pageHeight));
            }
        }
        // Trailing pages the layout counts (an empty last line pushed over).
        while (pageIndex + 1 < pages) {
            if (!writer.newPage())
                return std::nullopt;
            ++pageIndex;
        }
        if (!painter.end())
            return std::nullopt;
    }
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace MarkdownRenderer
