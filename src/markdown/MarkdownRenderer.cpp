#include "markdown/MarkdownRenderer.h"

#include "markdown/PatternScan.h"

#include <algorithm>
#include <vector>

namespace MarkdownRenderer {

namespace {

// The pattern texts, in the order of Pattern (ICU syntax).
const char16_t *const patternTexts[] = {
    u"^(#{1,3})[ \\t]+",                                // Heading
    u"^[ \\t]*(>|```|\\|)",                             // UnstyledLine
    u"`[^`\\n]+`",                                      // CodeSpan
    u"^([ \\t]*)(?:([-*+])|(\\d{1,6})\\.)([ \\t]+)",    // ListItem
    u"(?<!!)\\[([^\\[\\]\\n]*)\\]\\(([^()\\s]+)\\)",    // Link
    u"\\*\\*([^*\\n]+?)\\*\\*",                         // Bold
    u"~~([^~\\n]+?)~~",                                 // Strikethrough
    u"(?<![*\\w])\\*([^*\\n]+?)\\*(?!\\*)",             // Italic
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
    PatternScan scan(Pattern::ListItem, paragraph);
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
        PatternScan unstyled(Pattern::UnstyledLine, paragraph);
        if (unstyled.next())
            return result; // quote, code fence or table: plain body, nothing inside styled
    }

    int start = 0;
    {
        PatternScan heading(Pattern::Heading, paragraph);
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
        PatternScan code(Pattern::CodeSpan, paragraph);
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
        PatternScan scan(p, paragraph);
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
