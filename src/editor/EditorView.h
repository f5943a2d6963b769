#pragma once

#include "suggestions/SuggestionMode.h"

#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class CenteringTextView;
class DocumentTextViewCoordinator;
class FindBar;
class NotesManager;
class SuggestionSource;
struct DocumentTextView;

// The editing column of a main window: the current note's text in a
// CenteringTextView, styled as Markdown while it is typed, with the find
// bar above it. Every edit reaches NotesManager::updateContent; a switch of
// note replaces the text with the caret at the start, and a change of the
// current note made elsewhere replaces it with the caret, the selection and
// the scroll position kept in their place in the text.
class EditorView : public QWidget
{
    Q_OBJECT
public:
    struct Options {
        // Whether this build can run the language model; false here, which
        // switches suggestions off whatever "autocompleteEnabled" holds.
        bool modelCapability;
        // Where suggestions come from; the shared engine when null.
        SuggestionSource *suggestionSource = nullptr;
        Options();
    };

    explicit EditorView(NotesManager &notes, QWidget *parent = nullptr);
    EditorView(NotesManager &notes, const Options &options, QWidget *parent = nullptr);
    ~EditorView() override;

    QString content() const { return m_content; }
    DocumentTextViewCoordinator *coordinator() const { return m_coordinator; }
    CenteringTextView *textView() const { return m_textView; }
    FindBar *findBar() const { return m_findBar; }

    // A find action of the Find menu (see CenteringTextView::FindAction),
    // also while the find bar has the focus.
    Q_INVOKABLE void performTextFinderAction(int action);

    // The on-change action of the content: hands a text that differs from
    // the current note's to NotesManager::updateContent.
    void contentDidChange(const QString &text);

    // The menu's "Suggest Continuation": asks for a suggestion when this
    // editor's window is the active one.
    void suggestContinuation();

private:
    DocumentTextView body() const;
    void refresh();
    void setContent(const QString &text);
    // Around an edit the text view makes in place: this view and the notes
    // model let go of the text, then take the new one back.
    void lendContent();
    void returnContent(const QString &text);
    void readSettings();
    void currentNoteChanged(bool tookOutsideText);

    NotesManager &m_notes;
    Options m_options;
    QString m_fontName;
    double m_fontSize = 17;
    bool m_autocompleteEnabled = true;
    bool m_markdownRendering = true;
    QString m_suggestionModeRaw;
    QString m_content;
    // The text holds an edit made in place that the notes model has not
    // been told of yet.
    bool m_editUnsent = false;
    std::optional<QUuid> m_currentID;

    DocumentTextViewCoordinator *m_coordinator = nullptr;
    CenteringTextView *m_textView = nullptr;
    FindBar *m_findBar = nullptr;
};
