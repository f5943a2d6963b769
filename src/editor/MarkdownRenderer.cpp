#include "editor/MarkdownRenderer.h"

#include <QtGlobal>

#include <unicode/uregex.h>

#include <algorithm>
#include <array>
#include <cstdlib>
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
        uregex_setText(m_re, reinterpret_cast<const UChar *>(text.utf16()), int(text.size()), &status);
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

    {
        Scan code(Pattern::CodeSpan, paragraph);
        code.setRegion(start, length);
        while (code.next())
            claim(code.whole());
    }

    const Pattern inlinePatterns[] = {Pattern::Link, Pattern::Bold, Pattern::Strikethrough, Pattern::Italic};
    for (Pattern p : inlinePatterns) {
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

// Export rendering and PDF: being built.
#include <QTextDocument>
std::unique_ptr<QTextDocument> MarkdownRenderer::render(const QString &text, const QString &, double)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setPlainText(text);
    return doc;
}

std::optional<QByteArray> MarkdownRenderer::pdfData(const QString &, const QString &, double)
{
    return std::nullopt;
}
