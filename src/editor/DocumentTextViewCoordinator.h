#pragma once

#include "editor/DocumentTextView.h"
#include "editor/RawTextMirror.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QTextCharFormat>

#include <memory>
#include <optional>

class CenteringTextView;
class ColumnDocumentLayout;
class QTextBlock;
class SuggestionRequest;
class SuggestionSource;
struct BlockStyle;

// Owns all editing state of one editor: the plumbing between the text view
// and the binding, the routing of edits, selection changes and command keys,
// list continuation, live Markdown styling, and ghost text with its
// suggestion requests.
//
// The text view shows the note's text in a QTextDocument; the binding gets
// the note's raw text (RawTextMirror), so a note's bytes survive unchanged.
// Styling and ghost text live in the view's layout only (BlockStyle, the
// layout's pre-edit text): they never reach the document, its undo stack,
// the binding or the note.
class DocumentTextViewCoordinator : public QObject
{
    Q_OBJECT
public:
    struct Range {
        int location = 0;
        int length = 0;
        int end() const { return location + length; }
        bool operator==(const Range &) const = default;
    };
    static constexpr int notFound = -1;

    struct TypingAttributes {
        QFont font;
        QColor color;
        qreal lineSpacing = 6;
        qreal headIndent = 0;
    };

    explicit DocumentTextViewCoordinator(const DocumentTextView &parent, SuggestionSource *source = nullptr,
                                         QObject *owner = nullptr);
    ~DocumentTextViewCoordinator() override;

    // Creates and configures the text view (parented to `parent`) and binds
    // it to this coordinator.
    CenteringTextView *makeView(QWidget *parent);
    // Takes the host's latest value: replaces the text when the binding
    // holds another one, restyles everything when the style key changed.
    void update(const DocumentTextView &host);

    // Plumbing.
    void setString(const QString &text, bool resetSelection);
    // How the caret and the selection find their place in a new version of
    // the text.
    enum class Placement {
        // Before the part that changed: they stay; after it: they move by
        // the difference in length; inside it or at its edge: they keep
        // their line number and their column in that line, clamped to the
        // line's new end (a line the part no longer has: the part's end).
        ThroughChange,
        // They keep their line and column in the whole text, clamped to it
        // (the text is another program's, not a change of the one shown).
        LineAndColumn,
    };
    // Replaces the text with another version of the same note (changed
    // elsewhere); the scroll position stays.
    void replaceKeepingPlace(const QString &text, Placement placement = Placement::ThroughChange);
    // The menu's "Suggest Continuation", which reaches every editor: a
    // request when this editor's window is the active one.
    void suggestContinuation();
    QString textWithoutGhost() const;
    bool continueList();

    // Styling.
    void applyStyling(Range range, bool all);
    void caretParagraphDidChange();
    void updateTypingAttributes();
    void styleMarkdownParagraph(const QTextBlock &block, int caret);

    // Ghost text and suggestion requests.
    void scheduleAutomaticSuggestion();
    void requestSuggestion();
    // `text` is the note's text at the request; `caret` the document
    // position the answer must still find the caret at.
    void runSuggestion(double delay, bool manual, const QString &prefix, float temperature, const QString &text,
                       int caret);
    void showGhost(const QString &text, int at);
    void acceptGhost();
    void dismissGhost();
    void reapplyGhostAttributes();
    static QColor ghostColor(bool dark) ;

    // State, for the host and for tests.
    CenteringTextView *textView() const { return m_textView; }
    const DocumentTextView &parent() const { return m_parent; }
    bool autocompleteEnabled() const { return m_autocompleteEnabled; }
    QString ghost() const { return m_ghost; }
    std::optional<Range> ghostRange() const { return m_ghostRange; }
    bool hasSuggestTask() const { return bool(m_suggestTask); }
    Range lastCaretParagraph() const { return m_lastCaretParagraph; }
    QString lastFontKey() const { return m_lastFontKey; }
    const TypingAttributes &typingAttributes() const { return m_typingAttributes; }
    const RawTextMirror &mirror() const { return m_mirror; }
    // How many paragraphs were styled since the last reset.
    int paragraphsStyled() const { return m_paragraphsStyled; }
    void resetParagraphsStyled() { m_paragraphsStyled = 0; }
    // The format a character is drawn with (document position), styling
    // brought up to date first.
    QTextCharFormat formatAt(int position) const;
    // The display style of the paragraph holding a position.
    const BlockStyle *blockStyleAt(int position) const;

private:
    struct SuggestTask;

    bool handleCommand(int command);
    void contentsChange(int position, int charsRemoved, int charsAdded);
    void textDidChange();
    void selectionDidChange();
    void cancelSuggestTask();
    void styleLazily(const QTextBlock &block);
    QFont bodyFont() const;
    QFont headingFont(int level) const;
    QTextCharFormat ghostFormat() const;
    int caretPosition() const;
    QTextBlock caretBlock() const;
    Range paragraphRange(const QTextBlock &block) const;

    DocumentTextView m_parent;
    QPointer<CenteringTextView> m_textView;
    QString m_lastFontKey;
    bool m_autocompleteEnabled = true;
    bool m_isApplying = false;
    std::optional<Range> m_pendingEditRange;
    bool m_pendingEditAll = false;
    Range m_lastCaretParagraph{notFound, 0};
    bool m_isMutatingGhost = false;
    QString m_ghost;
    std::optional<Range> m_ghostRange;
    std::shared_ptr<SuggestTask> m_suggestTask;

    SuggestionSource *m_source;
    RawTextMirror m_mirror;
    TypingAttributes m_typingAttributes;
    quint64 m_generation = 1;
    int m_paragraphsStyled = 0;
    bool m_acceptingGhost = false;
};
