/*
 * Shows the current note in a text view made by a DocumentTextViewCoordinator, with the find bar
 * above it. body() packs the cached settings and m_content into a DocumentTextView whose callbacks
 * bring edits back to setContent, which forwards them to NotesManager. lendContent and
 * returnContent bracket an edit made in place, and m_editUnsent makes the following setContent
 * forward it. Note switches, note changes and setting changes all end in refresh(), which hands a
 * fresh body() to the coordinator.
 */
#include "editor/EditorView.h"

#include "editor/CenteringTextView.h"
#include "editor/DocumentTextView.h"
#include "editor/DocumentTextViewCoordinator.h"
#include "editor/FindBar.h"
#include "notes/model/NotesManager.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "suggestions/QwenEngine.h"

#include <QVBoxLayout>

#include <utility>

EditorView::Options::Options()
    : modelCapability(QwenEngine::modelCapability)
{
}

EditorView::EditorView(NotesManager &notes, QWidget *parent)
    : EditorView(notes, Options(), parent)
{
}

EditorView::EditorView(NotesManager &notes, const Options &options, QWidget *parent)
    : QWidget(parent)
    , m_notes(notes)
    , m_options(options)
{
    // Must run before body() below, which reads the fields it fills.
    readSettings();
    const auto &current = m_notes.currentNote();
    m_currentID = current ? std::optional<QUuid>(current->id) : std::nullopt;
    m_content = current ? current->content.toString() : QString();
    // The returned engine is unused; it is reached only when the setting is on and the build has
    // the model capability.
    if (Settings::shared().boolean(SettingsKeys::autocompleteEnabled, SettingsDefaults::autocompleteEnabled)
        && m_options.modelCapability)
        QwenEngine::shared();

    m_coordinator = new DocumentTextViewCoordinator(body(), m_options.suggestionSource, this);
    m_textView = m_coordinator->makeView(this);
    m_findBar = new FindBar(m_textView, this);
    m_textView->setFindBar(m_findBar);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_findBar);
    layout->addWidget(m_textView, 1);
    setFocusProxy(m_textView);

    connect(&m_notes, &NotesManager::currentNoteChanged, this, &EditorView::currentNoteChanged);
    connect(&m_notes, &NotesManager::notesChanged, this, &EditorView::refresh);
    connect(&m_notes, &NotesManager::noteChanged, this, &EditorView::refresh);
    auto &settings = Settings::shared();
    for (const QString &key : {SettingsKeys::fontName, SettingsKeys::fontSize, SettingsKeys::markdownRendering,
                               SettingsKeys::suggestionMode}) {
        // Any of these settings rereads all of them and hands the coordinator a new body(), whose
        // update restyles when the style key changed.
        settings.observe(key, this, [this] {
            readSettings();
            refresh();
        });
    }
    settings.observe(SettingsKeys::autocompleteEnabled, this, [this] {
        // The old value is taken before readSettings() so that only a real switch acts: off to on
        // reaches the engine when the build can run it, on to off unloads it, and an unchanged
        // value only refreshes.
        const bool was = m_autocompleteEnabled;
        readSettings();
        if (m_autocompleteEnabled && !was && m_options.modelCapability)
            QwenEngine::shared();
        else if (!m_autocompleteEnabled && was)
            QwenEngine::shared().unload();
        refresh();
    });
}

EditorView::~EditorView() = default;

void EditorView::performTextFinderAction(int action)
{
    m_textView->performTextFinderAction(action);
}

void EditorView::readSettings()
{
    auto &s = Settings::shared();
    m_fontName = s.string(SettingsKeys::fontName, SettingsDefaults::fontName);
    m_fontSize = s.real(RealSettings::fontSize);
    m_autocompleteEnabled = s.boolean(SettingsKeys::autocompleteEnabled, SettingsDefaults::autocompleteEnabled);
    m_markdownRendering = s.boolean(SettingsKeys::markdownRendering, SettingsDefaults::markdownRendering);
    m_suggestionModeRaw = s.string(SettingsKeys::suggestionMode, SettingsDefaults::suggestionMode);
}

DocumentTextView EditorView::body() const
{
    DocumentTextView v;
    v.text = m_content;
    // body() is const while the callbacks change this view, hence the casts; each callback
    // captures this, so a DocumentTextView from body() is usable only while this EditorView
    // exists.
    v.setText = [this](const QString &text) { const_cast<EditorView *>(this)->setContent(text); };
    v.lendText = [this] { const_cast<EditorView *>(this)->lendContent(); };
    v.returnText = [this](const QString &text) { const_cast<EditorView *>(this)->returnContent(text); };
    v.bodyFontName = m_fontName;
    v.bodyFontSize = m_fontSize;
    // Without the model capability suggestions are off, whatever the
    // setting holds: typing starts nothing, and a request says why.
    v.autocompleteEnabled = m_options.modelCapability && m_autocompleteEnabled;
    v.suggestionMode = SuggestionMode::fromSetting(m_suggestionModeRaw);
    v.markdownRendering = m_markdownRendering;
    return v;
}

void EditorView::refresh()
{
    if (m_coordinator)
        m_coordinator->update(body());
}

void EditorView::setContent(const QString &text)
{
    // An edit made in place already holds the new text everywhere (see
    // returnContent()), but it is an edit all the same.
    const bool edited = std::exchange(m_editUnsent, false);
    // Example: after returnContent("ab"), m_content is already "ab", so without the flag
    // setContent("ab") would return here; with it, "ab" still reaches updateContent.
    if (!edited && text == m_content)
        return;
    m_content = text;
    // An in-place edit goes straight to updateContent; any other text goes through
    // contentDidChange, which sends it only when it differs from the stored note.
    if (edited)
        m_notes.updateContent(text);
    else
        contentDidChange(text);
    // The coordinator replaces its text only when the binding holds another one, so an edit it
    // just reported is not written back.
    refresh();
}

void EditorView::lendContent()
{
    m_content = QString();
    m_notes.lendCurrentContent();
}

void EditorView::returnContent(const QString &text)
{
    m_content = text;
    m_editUnsent = true;
    // The notes model gets the text back without an update; m_editUnsent leaves that update to the
    // next setContent.
    m_notes.returnCurrentContent(text);
}

void EditorView::contentDidChange(const QString &text)
{
    const auto &current = m_notes.currentNote();
    const QString noteText = current ? current->content.toString() : QString();
    if (text != noteText)
        m_notes.updateContent(text);
}

void EditorView::suggestContinuation()
{
    if (m_coordinator)
        m_coordinator->suggestContinuation();
}

void EditorView::currentNoteChanged(bool tookOutsideText)
{
    const auto &current = m_notes.currentNote();
    const std::optional<QUuid> id = current ? std::optional<QUuid>(current->id) : std::nullopt;
    // A switch, including one to or from no note, goes through setContent; the new text equals the
    // note's, so contentDidChange sends nothing back.
    if (id != m_currentID) {
        m_currentID = id;
        setContent(current ? current->content.toString() : QString());
    } else if (current && current->content.toString() != m_content) {
        // The same note, changed elsewhere: the caret keeps its place. Text
        // that replaced edits of the user's (kept in a conflict copy) is no
        // change of the text shown: there the caret keeps its line and column.
        m_content = current->content.toString();
        m_coordinator->replaceKeepingPlace(m_content, tookOutsideText
                                                          ? DocumentTextViewCoordinator::Placement::LineAndColumn
                                                          : DocumentTextViewCoordinator::Placement::ThroughChange);
    }
    refresh();
}
