#include "editor/DocumentTextViewCoordinator.h"

#include "editor/CenteringTextView.h"
#include "editor/ColumnDocumentLayout.h"
#include "editor/PaletteWatcher.h"
#include "export/EditorColors.h"
#include "export/FontResolver.h"
#include "markdown/MarkdownRenderer.h"
#include "markdown/ParagraphDirection.h"
#include "editor/SuggestionSource.h"
#include "editor/TextAttributes.h"
#include "suggestions/SuggestionHint.h"
#include "suggestions/SuggestionPrompt.h"
#include "suggestions/SuggestionRequest.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

const QString kNoSuggestion = QStringLiteral("No suggestion");
const QString kNeedsAppleSilicon = QStringLiteral("Suggestions need a Mac with Apple silicon.");
const QString kEndOfLine = QStringLiteral("Suggestions appear at the end of a line.");
const QString kTypeSpace = QStringLiteral("Type a space first: suggestions start a new word.");
const QString kGettingReady = QStringLiteral("Suggestions are still getting ready.");

// Ranges of more paragraphs than this are styled lazily.
constexpr int kEagerParagraphs = 64;

// Whether a line starts at offset i of s (0 < i <= size): after "\n",
// "\r", "\r\n" or U+2029, never between the "\r" and "\n" of one break.
bool lineStartsAt(const QString &s, int i)
{
    const QChar before = s.at(i - 1);
    if (before == u'\n' || before == QChar(0x2029))
        return true;
    return before == u'\r' && (i == s.size() || s.at(i) != u'\n');
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2029);
}

// The offset in `to` at the line number and column that offset `at` has
// in `from`, the column clamped to that line's end in `to`. Only a line
// that starts at or before `lastLine` counts: a caret in a stretch that
// another program changed stays in that stretch's lines (or at the start of
// the line right after them), and a line the stretch no longer has gives
// `lastLine` itself. Linear in the text before the caret.
int moveByLineAndColumn(const QString &from, int at, const QString &to, int lastLine)
{
    at = std::clamp(at, 0, int(from.size()));
    int line = 0;
    int lineStart = 0;
    for (int i = 1; i <= at; ++i) {
        if (lineStartsAt(from, i)) {
            ++line;
            lineStart = i;
        }
    }
    const int column = at - lineStart;

    int place = lastLine;
    int start = 0;
    for (int i = 1; line > 0 && i <= lastLine; ++i) {
        if (lineStartsAt(to, i)) {
            --line;
            start = i;
        }
    }
    if (line == 0) {
        // The column counts from the start of the whole line, and the line
        // ends where `to` breaks it, inside the stretch or past it.
        int end = start;
        while (end < to.size() && !isLineBreak(to.at(end)))
            ++end;
        place = std::min(start + column, end);
    }
    // Never between the halves of a character or of a "\r\n".
    if (place > 0 && place < to.size()
        && ((to.at(place - 1) == u'\r' && to.at(place) == u'\n')
            || (to.at(place - 1).isHighSurrogate() && to.at(place).isLowSurrogate())))
        --place;
    return place;
}

} // namespace

// The pending suggestion request: a delay, then the engine's answer.
// Cancelling it stops both; a cancelled task shows nothing.
struct DocumentTextViewCoordinator::SuggestTask {
    bool cancelled = false;
    QTimer timer;
    std::shared_ptr<SuggestionRequest> request;

    void cancel()
    {
        cancelled = true;
        timer.stop();
        if (request)
            request->cancel();
    }
};

QString DocumentTextView::styleKey() const
{
    QString size = QString::number(bodyFontSize, 'g', 15);
    if (!size.contains(u'.') && !size.contains(u'e'))
        size += QStringLiteral(".0");
    return bodyFontName + u'-' + size + QStringLiteral("-md:") + (markdownRendering ? u"true"_qs : u"false"_qs);
}

DocumentTextViewCoordinator::DocumentTextViewCoordinator(const DocumentTextView &parent, SuggestionSource *source,
                                                         QObject *owner)
    : QObject(owner)
    , m_parent(parent)
    , m_autocompleteEnabled(parent.autocompleteEnabled)
    , m_source(source ? source : &SuggestionSource::engine())
{
}

DocumentTextViewCoordinator::~DocumentTextViewCoordinator()
{
    cancelSuggestTask();
}

CenteringTextView *DocumentTextViewCoordinator::makeView(QWidget *parent)
{
    auto *view = new CenteringTextView(parent);
    m_textView = view;
    view->setUndoRedoEnabled(true);
    view->setReadOnly(false);
    view->setTextInteractionFlags(Qt::TextEditorInteraction);
    view->columnLayout()->setContentInsets(52, 132);
    view->setFadeMask(48, 64);
    view->columnLayout()->setStyleProvider([this](const QTextBlock &block) { styleLazily(block); });
    view->commandHandler = [this](CenteringTextView::Command c) { return handleCommand(int(c)); };
    QPointer<DocumentTextViewCoordinator> weak(this);
    view->beforeFind = [weak] {
        if (!weak)
            return;
        weak->cancelSuggestTask();
        weak->dismissGhost();
    };
    connect(view->columnLayout(), &ColumnDocumentLayout::documentRangeChanged, this,
            &DocumentTextViewCoordinator::contentsChange);
    connect(view, &QTextEdit::textChanged, this, &DocumentTextViewCoordinator::textDidChange);
    connect(view, &QTextEdit::cursorPositionChanged, this, &DocumentTextViewCoordinator::selectionDidChange);
    // Every colour of the styling and of the ghost text comes from the
    // palette: restyle when it changes (light/dark switch).
    view->installEventFilter(new PaletteWatcher(view, [weak] {
        if (weak)
            weak->applyStyling({}, true);
    }));

    m_lastFontKey = m_parent.styleKey();
    m_autocompleteEnabled = m_parent.autocompleteEnabled;
    view->document()->setDefaultFont(bodyFont());
    setString(m_parent.text, true);
    return view;
}

void DocumentTextViewCoordinator::update(const DocumentTextView &host)
{
    m_parent = host;
    m_autocompleteEnabled = host.autocompleteEnabled;
    if (!m_textView)
        return;
    if (!m_autocompleteEnabled) {
        cancelSuggestTask();
        dismissGhost();
    }
    if (textWithoutGhost() != m_parent.text) {
        setString(m_parent.text, true);
        return;
    }
    const QString key = m_parent.styleKey();
    if (key != m_lastFontKey) {
        m_lastFontKey = key;
        dismissGhost();
        m_textView->document()->setDefaultFont(bodyFont());
        applyStyling({}, true);
    }
}

// ---------------------------------------------------------------------------
// Plumbing

void DocumentTextViewCoordinator::setString(const QString &text, bool resetSelection)
{
    if (!m_textView)
        return;
    cancelSuggestTask();
    // The whole text is about to be replaced: the ghost goes with it.
    m_ghost.clear();
    m_ghostRange.reset();
    m_textView->columnLayout()->clearGhost();
    m_lastCaretParagraph = {notFound, 0};
    m_isApplying = true;
    m_textView->document()->setPlainText(text);
    m_mirror.reset(text, *m_textView->document());
    m_textView->document()->setModified(false);
    m_pendingEditRange.reset();
    m_pendingEditAll = false;
    if (resetSelection) {
        QTextCursor c = m_textView->textCursor();
        c.setPosition(0);
        m_textView->setTextCursor(c);
        m_textView->verticalScrollBar()->setValue(0);
        m_textView->horizontalScrollBar()->setValue(0);
    }
    applyStyling({}, true);
    m_isApplying = false;
}

void DocumentTextViewCoordinator::replaceKeepingPlace(const QString &text, Placement placement)
{
    m_parent.text = text;
    if (!m_textView)
        return;
    const QString old = m_mirror.text();
    if (old == text)
        return;
    // The part that changed lies between the common start and the common
    // end of the two texts.
    const int oldLen = int(old.size());
    const int newLen = int(text.size());
    int prefix = 0;
    while (prefix < oldLen && prefix < newLen && old.at(prefix) == text.at(prefix))
        ++prefix;
    int suffix = 0;
    while (suffix < oldLen - prefix && suffix < newLen - prefix
           && old.at(oldLen - 1 - suffix) == text.at(newLen - 1 - suffix))
        ++suffix;
    const auto map = [&](int raw) {
        if (placement == Placement::LineAndColumn)
            return moveByLineAndColumn(old, raw, text, newLen);
        if (raw < prefix)
            return raw;
        if (raw > oldLen - suffix)
            return raw + (newLen - oldLen);
        // Inside the changed part or at its edge: a character offset would
        // land wherever the new text happens to have one, often in another
        // line, and a column counted from the part's start puts the next key
        // in the middle of what the part left of the line. The caret keeps
        // its line and its column in that line.
        return moveByLineAndColumn(old, raw, text, newLen - suffix);
    };

    QTextDocument *doc = m_textView->document();
    const QTextCursor before = m_textView->textCursor();
    const int anchor = map(m_mirror.rawPosition(*doc, before.anchor()));
    const int position = map(m_mirror.rawPosition(*doc, before.position()));
    const int vertical = m_textView->verticalScrollBar()->value();
    const int horizontal = m_textView->horizontalScrollBar()->value();

    setString(text, false);

    const int length = doc->characterCount() - 1;
    QTextCursor c(doc);
    c.setPosition(std::clamp(m_mirror.documentPosition(anchor), 0, length));
    c.setPosition(std::clamp(m_mirror.documentPosition(position), 0, length), QTextCursor::KeepAnchor);
    m_textView->setTextCursor(c);
    m_textView->verticalScrollBar()->setValue(vertical);
    m_textView->horizontalScrollBar()->setValue(horizontal);
}

void DocumentTextViewCoordinator::suggestContinuation()
{
    // The command reaches every editor; only the one in the active window acts.
    if (m_textView && m_textView->window()->isActiveWindow())
        requestSuggestion();
}

QString DocumentTextViewCoordinator::textWithoutGhost() const
{
    if (!m_textView)
        return QString();
    // Ghost text is never in the document, so the note's text is the text.
    return m_mirror.text();
}

int DocumentTextViewCoordinator::caretPosition() const
{
    return m_textView ? m_textView->textCursor().selectionStart() : 0;
}

QTextBlock DocumentTextViewCoordinator::caretBlock() const
{
    QTextDocument *doc = m_textView->document();
    const int length = doc->characterCount() - 1;
    return doc->findBlock(std::min(length, caretPosition()));
}

DocumentTextViewCoordinator::Range DocumentTextViewCoordinator::paragraphRange(const QTextBlock &block) const
{
    // A paragraph holds its line break; the last one has none.
    return {block.position(), block.length() - (block.next().isValid() ? 0 : 1)};
}

bool DocumentTextViewCoordinator::handleCommand(int command)
{
    switch (CenteringTextView::Command(command)) {
    case CenteringTextView::Command::InsertNewline:
        return m_parent.markdownRendering && continueList();
    case CenteringTextView::Command::InsertTab:
        if (m_ghostRange) {
            acceptGhost();
            return true;
        }
        return false;
    case CenteringTextView::Command::RequestSuggestion:
        requestSuggestion();
        return true;
    case CenteringTextView::Command::CancelOperation:
        if (m_ghostRange) {
            dismissGhost();
            return true;
        }
        return false;
    }
    return false;
}

void DocumentTextViewCoordinator::contentsChange(int position, int charsRemoved, int charsAdded)
{
    if (!m_textView || m_isApplying)
        return;
    // The binding lets go of the text while the mirror changes it, so the
    // change is made in place: a text still shared would be copied whole on
    // every keystroke (about 0.3 ms and 2 MB of fresh memory per key in a
    // 1 MB note, editor_typing).
    bool lent = false;
    const auto change = m_mirror.apply(*m_textView->document(), position, charsRemoved, charsAdded, [&] {
        // Nothing to lend when nobody else holds the text (or before the
        // note's text came in: the document is not the note's yet).
        if (m_mirror.text().isNull() || m_mirror.text().isDetached())
            return;
        lent = true;
        m_parent.text = QString();
        if (m_parent.lendText)
            m_parent.lendText();
    });
    if (lent) {
        m_parent.text = m_mirror.text();
        if (m_parent.returnText)
            m_parent.returnText(m_mirror.text());
    }
    if (!change.changed)
        return; // a layout's formats, not an edit
    if (m_ghostRange && !m_isMutatingGhost)
        dismissGhost();
    if (m_pendingEditRange) {
        // Two changes before one text change: restyle everything rather
        // than guess how the first range moved.
        m_pendingEditAll = true;
    }
    m_pendingEditRange = Range{change.position, change.length};
}

void DocumentTextViewCoordinator::textDidChange()
{
    if (!m_textView || m_isApplying || m_isMutatingGhost)
        return;
    // A change of the layout alone (an input method's composition): the
    // text is what the binding holds.
    if (!m_pendingEditRange && !m_pendingEditAll && m_mirror.text() == m_parent.text)
        return;
    if (m_ghostRange)
        dismissGhost();
    if (m_parent.setText) {
        m_parent.text = m_mirror.text();
        m_parent.setText(m_mirror.text());
    }
    auto range = m_pendingEditRange;
    const bool all = m_pendingEditAll || !range;
    // Text that ends with a line break also starts the paragraph after it,
    // which then holds text that was styled as part of another paragraph.
    if (range && range->length > 0
        && m_textView->document()->characterAt(range->end() - 1) == QChar::ParagraphSeparator)
        ++range->length;
    m_pendingEditRange.reset();
    m_pendingEditAll = false;
    applyStyling(range.value_or(Range{}), all);
    if (!m_acceptingGhost)
        scheduleAutomaticSuggestion();
}

void DocumentTextViewCoordinator::selectionDidChange()
{
    if (!m_textView)
        return;
    const QTextCursor c = m_textView->textCursor();
    if (!m_isMutatingGhost && m_ghostRange && (c.hasSelection() || c.selectionStart() != m_ghostRange->location))
        dismissGhost();
    if (m_parent.markdownRendering && !m_isApplying && !m_isMutatingGhost)
        caretParagraphDidChange();
    updateTypingAttributes();
}

bool DocumentTextViewCoordinator::continueList()
{
    if (!m_textView)
        return false;
    QTextDocument *doc = m_textView->document();
    QTextCursor cursor = m_textView->textCursor();
    if (cursor.hasSelection())
        return false;
    const int caret = cursor.position();
    if (caret > doc->characterCount() - 1)
        return false;
    const QTextBlock block = doc->findBlock(caret);
    const Range paragraph = paragraphRange(block);
    if (paragraph.length == 0)
        return false;
    const QString text = block.text() + (block.next().isValid() ? u"\n"_qs : QString());
    const auto marker = MarkdownRenderer::listMarker(text);
    if (!marker)
        return false;
    if (caret - block.position() < marker->range.end())
        return false;

    const QString item = text.mid(marker->range.end()).trimmed();
    if (!item.isEmpty()) {
        QString insertion = u"\n"_qs + marker->indent;
        if (marker->number)
            insertion += QString::number(qint64(*marker->number) + 1) + u". "_qs;
        else
            insertion += marker->token + u' ';
        cursor.setPosition(caret);
        cursor.insertText(insertion, QTextCharFormat());
    } else {
        // An empty item ends the list: its marker goes, the line stays.
        cursor.setPosition(block.position() + marker->range.location);
        cursor.setPosition(block.position() + marker->range.end(), QTextCursor::KeepAnchor);
        cursor.insertText(QString(), QTextCharFormat());
    }
    m_textView->setTextCursor(cursor);
    return true;
}

// ---------------------------------------------------------------------------
// Styling

QFont DocumentTextViewCoordinator::bodyFont() const
{
    return resolveFont(m_parent.bodyFontName, m_parent.bodyFontSize, false, FontUnit::LogicalPixels);
}

QFont DocumentTextViewCoordinator::headingFont(int level) const
{
    return resolveFont(m_parent.bodyFontName, m_parent.bodyFontSize * headingScale(level), true,
                       FontUnit::LogicalPixels);
}

void DocumentTextViewCoordinator::applyStyling(Range range, bool all)
{
    if (!m_textView)
        return;
    QTextDocument *doc = m_textView->document();
    ColumnDocumentLayout *layout = m_textView->columnLayout();
    if (all) {
        // Every paragraph is styled again before it is next laid out or
        // read: a whole restyle costs one pass over what is on screen.
        ++m_generation;
        layout->invalidateAll();
        // Styled with the caret where it is now: that paragraph is the one
        // whose markers show until the caret leaves it.
        m_lastCaretParagraph = paragraphRange(caretBlock());
    } else {
        const int length = doc->characterCount() - 1;
        const int location = std::clamp(range.location, 0, length);
        const int len = std::clamp(range.length, 0, length - location);
        const int caret = caretPosition();
        // The paragraphs holding the range's characters (the one at the
        // location for an empty range).
        QTextBlock block = doc->findBlock(location);
        const QTextBlock last = doc->findBlock(location + std::max(len, 1) - 1);
        // A long range (a large paste) is styled as its paragraphs come into
        // view, like a whole restyle; a short one at once.
        const bool lazily = last.blockNumber() - block.blockNumber() >= kEagerParagraphs;
        while (block.isValid()) {
            if (lazily) {
                if (auto *style = dynamic_cast<BlockStyle *>(block.userData()))
                    style->generation = 0;
            } else {
                styleMarkdownParagraph(block, caret);
            }
            layout->styleChanged(block);
            if (block == last)
                break;
            block = block.next();
        }
    }
    reapplyGhostAttributes();
    updateTypingAttributes();
}

void DocumentTextViewCoordinator::styleLazily(const QTextBlock &block)
{
    const auto *style = dynamic_cast<const BlockStyle *>(block.userData());
    if (!style || style->generation != m_generation)
        styleMarkdownParagraph(block, caretPosition());
}

void DocumentTextViewCoordinator::caretParagraphDidChange()
{
    if (m_ghostRange || !m_textView)
        return;
    const Range p = paragraphRange(caretBlock());
    if (p == m_lastCaretParagraph)
        return;
    const Range old = m_lastCaretParagraph;
    m_lastCaretParagraph = p;
    if (old.location != notFound)
        applyStyling(old, false);
    applyStyling(p, false);
}

void DocumentTextViewCoordinator::updateTypingAttributes()
{
    if (!m_textView)
        return;
    TypingAttributes t;
    t.font = bodyFont();
    t.color = EditorColors::from(m_textView->palette()).label;
    if (m_parent.markdownRendering) {
        const QTextBlock block = caretBlock();
        if (paragraphRange(block).length >= 1) {
            const QString text = block.text() + (block.next().isValid() ? u"\n"_qs : QString());
            const auto parsed = MarkdownRenderer::parseParagraph(text);
            if (parsed.block.type == MarkdownRenderer::ParsedParagraph::Block::Heading) {
                t.font = headingFont(parsed.block.level);
            } else if (parsed.block.type == MarkdownRenderer::ParsedParagraph::Block::ListItem && parsed.blockMarker) {
                const auto m = *parsed.blockMarker;
                t.headIndent = QFontMetricsF(bodyFont()).horizontalAdvance(text.mid(m.location, m.length));
            }
        }
    }
    m_typingAttributes = t;
}

void DocumentTextViewCoordinator::styleMarkdownParagraph(const QTextBlock &constBlock, int caret)
{
    using Block = MarkdownRenderer::ParsedParagraph::Block;
    using Kind = MarkdownRenderer::InlineRun::Kind;
    if (!m_textView)
        return;
    QTextBlock block = constBlock;
    ++m_paragraphsStyled;
    auto *style = new BlockStyle;
    style->generation = m_generation;
    const QString blockText = block.text();
    const int textLength = int(blockText.size());
    const EditorColors colors = EditorColors::from(m_textView->palette());
    const QFont body = bodyFont();

    auto add = [&](int start, int length, const QTextCharFormat &format) {
        start = std::clamp(start, 0, textLength);
        length = std::clamp(length, 0, textLength - start);
        if (length == 0)
            return;
        QTextLayout::FormatRange r;
        r.start = start;
        r.length = length;
        r.format = format;
        style->formats.append(r);
    };
    auto colour = [](const QColor &c) {
        QTextCharFormat f;
        f.setForeground(c);
        return f;
    };

    if (paragraphRange(block).length == 0) {
        // The empty last paragraph is never styled.
        block.setUserData(style);
        return;
    }

    QTextCharFormat base;
    if (!m_parent.markdownRendering) {
        base.setFont(body);
        base.setForeground(colors.label);
        add(0, textLength, base);
        style->direction = ParagraphDirection::ofPlain(blockText);
        block.setUserData(style);
        return;
    }

    const QString text = blockText + (block.next().isValid() ? u"\n"_qs : QString());
    const auto parsed = MarkdownRenderer::parseParagraph(text);
    // Decided from what the reader sees, as for the printed page, so the
    // paragraph does not turn round when the caret shows its markers.
    style->direction = ParagraphDirection::of(text, parsed);
    const int length = m_textView->document()->characterCount() - 1;
    const bool isCaretParagraph = m_textView->document()->findBlock(std::min(length, caret)) == block;

    QFont baseFont = body;
    if (parsed.block.type == Block::Heading) {
        baseFont = headingFont(parsed.block.level);
        style->spaceBefore = 6;
    } else if (parsed.block.type == Block::ListItem && parsed.blockMarker) {
        const auto m = *parsed.blockMarker;
        style->headIndent = QFontMetricsF(body).horizontalAdvance(text.mid(m.location, m.length));
    }
    base.setFont(baseFont);
    base.setForeground(colors.label);
    add(0, textLength, base);

    QTextCharFormat hidden;
    {
        // A 1-pixel font with its letter spacing cut to 1 % of the advance:
        // the marker stays in the text but takes next to no width.
        QFont tiny = body;
        tiny.setPixelSize(1);
        tiny.setLetterSpacing(QFont::PercentageSpacing, 1);
        hidden.setFont(tiny);
        hidden.setForeground(QColor(Qt::transparent));
    }
    auto styleMarker = [&](MarkdownRenderer::Range m, bool visible) {
        add(m.location, m.length, visible ? colour(colors.tertiary) : hidden);
    };

    if (parsed.blockMarker) {
        const auto m = *parsed.blockMarker;
        if (parsed.block.type == Block::Heading) {
            styleMarker(m, isCaretParagraph);
        } else if (parsed.block.type == Block::ListItem) {
            add(m.location, m.length, colour(colors.secondary));
            if (!parsed.block.ordered && !isCaretParagraph) {
                const auto marker = MarkdownRenderer::listMarker(text);
                if (marker && QFontMetricsF(body).inFontUcs4(0x2022)) {
                    // The typed bullet stays in the text; "•" is drawn over
                    // its place.
                    add(marker->tokenRange.location, marker->tokenRange.length, colour(QColor(Qt::transparent)));
                    style->bulletAt = marker->tokenRange.location;
                    style->bulletFont = body;
                    style->bulletColor = colors.secondary;
                }
            }
        }
    }

    for (const auto &run : parsed.inlineRuns) {
        const auto c = run.content;
        switch (run.kind.type) {
        case Kind::Strikethrough: {
            QTextCharFormat f;
            f.setFontStrikeOut(true);
            add(c.location, c.length, f);
            break;
        }
        case Kind::Italic:
        case Kind::Bold: {
            // Converted from the paragraph's own font, so a bold run in a
            // heading keeps the heading's size.
            QFont f = baseFont;
            if (run.kind.type == Kind::Italic)
                f.setItalic(true);
            else
                f.setBold(true);
            QTextCharFormat fmt;
            fmt.setFont(f);
            add(c.location, c.length, fmt);
            break;
        }
        case Kind::Link: {
            if (!MarkdownRenderer::linkURL(run.kind.target))
                continue; // refused: plain, markers and all
            QTextCharFormat fmt;
            fmt.setForeground(colors.accent);
            fmt.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            fmt.setProperty(TextAttributes::VelloLink, run.kind.target);
            add(c.location, c.length, fmt);
            break;
        }
        }
        for (const auto &m : run.markers)
            styleMarker(m, isCaretParagraph);
    }
    block.setUserData(style);
}

QTextCharFormat DocumentTextViewCoordinator::formatAt(int position) const
{
    QTextCharFormat merged;
    if (!m_textView)
        return merged;
    const QTextBlock block = m_textView->document()->findBlock(position);
    const int rel = position - block.position();
    for (const auto &r : m_textView->columnLayout()->formatsFor(block)) {
        if (rel >= r.start && rel < r.start + r.length)
            merged.merge(r.format);
    }
    return merged;
}

const BlockStyle *DocumentTextViewCoordinator::blockStyleAt(int position) const
{
    if (!m_textView)
        return nullptr;
    const QTextBlock block = m_textView->document()->findBlock(position);
    m_textView->columnLayout()->formatsFor(block);
    return dynamic_cast<const BlockStyle *>(block.userData());
}

// ---------------------------------------------------------------------------
// Ghost text and suggestion requests

QColor DocumentTextViewCoordinator::ghostColor(bool dark)
{
    return EditorColors::ghostColor(dark);
}

QTextCharFormat DocumentTextViewCoordinator::ghostFormat() const
{
    QTextCharFormat f;
    f.setFont(bodyFont());
    f.setForeground(ghostColor(m_textView && EditorColors::isDark(m_textView->palette())));
    f.setProperty(TextAttributes::VelloGhost, true);
    return f;
}

void DocumentTextViewCoordinator::cancelSuggestTask()
{
    if (m_suggestTask) {
        m_suggestTask->cancel();
        m_suggestTask.reset();
    }
}

void DocumentTextViewCoordinator::scheduleAutomaticSuggestion()
{
    cancelSuggestTask();
    if (!m_autocompleteEnabled || !m_textView)
        return;
    const QTextCursor c = m_textView->textCursor();
    if (c.hasSelection() || m_ghostRange)
        return;
    const QString text = m_mirror.text();
    const int caret = c.position();
    const int rawCaret = m_mirror.rawPosition(*m_textView->document(), caret);
    const SuggestionGate gate = SuggestionPrompt::automaticGate(text, rawCaret, m_parent.suggestionMode);
    if (gate.isSkip())
        return;
    runSuggestion(gate.seconds(), false, text.left(rawCaret), 0.3f, text, caret);
}

void DocumentTextViewCoordinator::requestSuggestion()
{
    if (!m_textView)
        return;
    if (!m_autocompleteEnabled) {
        SuggestionHint::shared().show(kNeedsAppleSilicon);
        return;
    }
    const bool hadGhost = bool(m_ghostRange);
    if (hadGhost)
        dismissGhost();
    const QTextCursor c = m_textView->textCursor();
    if (c.hasSelection()) {
        SuggestionHint::shared().show(kEndOfLine);
        return;
    }
    const QString text = m_mirror.text();
    const int caret = c.position();
    const int rawCaret = m_mirror.rawPosition(*m_textView->document(), caret);
    if (SuggestionPrompt::allowsManualRequest(text, rawCaret)) {
        cancelSuggestTask();
        runSuggestion(0, true, text.left(rawCaret), hadGhost ? 0.6f : 0.3f, text, caret);
        return;
    }
    if (rawCaret > 0 && SuggestionPrompt::isAtParagraphEnd(text, rawCaret))
        SuggestionHint::shared().show(kTypeSpace);
    else
        SuggestionHint::shared().show(kEndOfLine);
}

void DocumentTextViewCoordinator::runSuggestion(double delay, bool manual, const QString &prefix, float temperature,
                                                const QString &text, int caret)
{
    auto task = std::make_shared<SuggestTask>();
    m_suggestTask = task;
    std::weak_ptr<SuggestTask> weakTask = task;
    QPointer<DocumentTextViewCoordinator> weak(this);
    task->timer.setSingleShot(true);
    connect(&task->timer, &QTimer::timeout, this, [weak, weakTask, manual, prefix, temperature, text, caret] {
        const auto task = weakTask.lock();
        if (!weak || !task || task->cancelled)
            return;
        SuggestionSource *source = weak->m_source;
        if (manual && !source->isReady())
            SuggestionHint::shared().show(kGettingReady);
        task->request = source->suggest(prefix, temperature);
        task->request->onFinished(weak, [weak, weakTask, manual, text, caret](const std::optional<QString> &answer) {
            const auto task = weakTask.lock();
            if (!weak || !task || task->cancelled)
                return;
            if (weak->m_suggestTask == task)
                weak->m_suggestTask.reset();
            CenteringTextView *view = weak->m_textView;
            if (!view)
                return;
            const QTextCursor c = view->textCursor();
            if (weak->m_mirror.text() != text || c.hasSelection() || c.position() != caret || weak->m_ghostRange
                || !weak->m_autocompleteEnabled)
                return;
            if (answer && !answer->isEmpty())
                weak->showGhost(*answer, caret);
            else if (manual)
                SuggestionHint::shared().show(kNoSuggestion);
        });
    });
    task->timer.start(int(std::max(0.0, delay) * 1000));
}

void DocumentTextViewCoordinator::showGhost(const QString &text, int at)
{
    if (!m_textView || at > m_textView->document()->characterCount() - 1)
        return;
    m_isMutatingGhost = true;
    m_textView->columnLayout()->setGhost(at, text, ghostFormat());
    m_ghost = text;
    m_ghostRange = Range{at, int(text.size())};
    QTextCursor c = m_textView->textCursor();
    c.setPosition(at);
    m_textView->setTextCursor(c);
    m_isMutatingGhost = false;
}

void DocumentTextViewCoordinator::acceptGhost()
{
    if (!m_textView || !m_ghostRange)
        return;
    const Range range = *m_ghostRange;
    const QString text = m_ghost;
    m_textView->columnLayout()->clearGhost();
    m_ghost.clear();
    m_ghostRange.reset();
    if (range.location > m_textView->document()->characterCount() - 1)
        return;
    // The accepted text is typed: it goes through the document's own
    // editing (undo, binding, restyle) like any keystroke, but starts no
    // new suggestion.
    m_acceptingGhost = true;
    QTextCursor c = m_textView->textCursor();
    c.setPosition(range.location);
    c.insertText(text, QTextCharFormat());
    m_textView->setTextCursor(c);
    m_acceptingGhost = false;
    applyStyling({}, true);
}

void DocumentTextViewCoordinator::dismissGhost()
{
    if (!m_textView || !m_ghostRange)
        return;
    m_isMutatingGhost = true;
    m_textView->columnLayout()->clearGhost();
    m_ghost.clear();
    m_ghostRange.reset();
    m_isMutatingGhost = false;
}

void DocumentTextViewCoordinator::reapplyGhostAttributes()
{
    if (!m_textView || !m_ghostRange)
        return;
    if (m_ghostRange->location > m_textView->document()->characterCount() - 1)
        return;
    m_isMutatingGhost = true;
    m_textView->columnLayout()->setGhost(m_ghostRange->location, m_ghost, ghostFormat());
    m_isMutatingGhost = false;
}
