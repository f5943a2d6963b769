#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class MessageBar;
class NotesManager;
class QSplitter;
class QVBoxLayout;

// The writing interface of one main window: a two-column split (the
// sidebar column, then the editor above the footer), with the status
// indicator and the glass pill floating 52 px above the bottom. A note that
// could not be saved is told in a bar above the editor until a save of it
// succeeds. It owns the
// window's notes model, made the first time the view is shown, and carries
// out the menu's commands for its own window.
//
// The places are filled by make*() once the model exists; set*() replaces
// what a place holds.
class MainView : public QWidget
{
    Q_OBJECT
public:
    enum class ColumnVisibility { All, DetailOnly };

    static constexpr int sidebarMinimumWidth = 200;
    static constexpr int sidebarIdealWidth = 250;
    static constexpr int sidebarMaximumWidth = 300;
    static constexpr int overlayBottomSpace = 52;
    static constexpr int overlaySpacing = 10;

    explicit MainView(QWidget *parent = nullptr);
    ~MainView() override;

    // The window's model; none until the view was first shown.
    NotesManager *notesManager() const { return m_notesManager.get(); }

    ColumnVisibility columnVisibility() const { return m_columnVisibility; }
    // Shows or hides the sidebar column and remembers the choice.
    void setColumnVisibility(ColumnVisibility visibility);

    QSplitter *splitView() const { return m_split; }
    QWidget *sidebarColumn() const { return m_sidebarColumn; }
    QWidget *detailColumn() const { return m_detailColumn; }
    QWidget *statusOverlay() const { return m_overlay; }
    QWidget *sidebar() const { return m_sidebar; }
    QWidget *editor() const { return m_editor; }
    QWidget *footer() const { return m_footer; }
    MessageBar *saveFailureBar() const { return m_saveFailureBar; }

    void setSidebar(QWidget *sidebar);
    void setEditor(QWidget *editor);
    void setFooter(QWidget *footer);
    // The indicator above the pill, 10 px apart.
    void setStatusOverlay(QWidget *indicator, QWidget *pill);

    // Command handlers.
    void toggleSidebar();
    void newNote();
    void exportCurrentNote();
    void exportAllNotes();
    void trashCurrentNote();
    // Shows the sidebar, and 0.2 s later asks it for the search field
    // (focusNoteSearch()), whatever happens meanwhile.
    void showSidebarAndSearch();
    void revealCurrentNote();
    // The editor asks for a suggestion when this window is the active one.
    void suggestContinuation();
    void restoreColumnVisibility();
    void rememberColumnVisibility();

    // Gives the keyboard focus to the editor: a note opened or made in
    // this window is typed into at once.
    void focusEditor();

    // Writes every pending edit now, as the application quits; the text of
    // a note that cannot be written goes to the recovery folder. Shows no
    // alert (closing the window asks the user instead).
    void flushPendingSaves();

signals:
    void columnVisibilityChanged(MainView::ColumnVisibility visibility);
    // The sidebar's search field takes the keyboard focus.
    void focusNoteSearch();
    void modelCreated(NotesManager *notesManager);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The detail column's minimum: the editor and the footer whole (their
    // layout's minimum), the editor's find and replace bar whole whether
    // shown or not, a few lines of text, and the floating pill clear of
    // both bars.
    void updateDetailMinimum();

    void createModel();
    QWidget *makeSidebar();
    QWidget *makeEditor();
    QWidget *makeFooter();
    QWidget *makeStatusIndicator();
    QWidget *makeGlassPill();
    void replaceIn(QVBoxLayout *layout, QPointer<QWidget> &slot, QWidget *widget, int index);
    void placeOverlay();
    // Tells the editor how much of its text's bottom the overlay hides, so
    // that the caret and the find match are kept above it.
    void updateCoveredText();
    void showSaveFailure();
    void showSidebarColumn(bool visible);
    void watchWindow();

    std::unique_ptr<NotesManager> m_notesManager;
    ColumnVisibility m_columnVisibility = ColumnVisibility::DetailOnly;
    QSplitter *m_split = nullptr;
    QWidget *m_sidebarColumn = nullptr;
    QVBoxLayout *m_sidebarLayout = nullptr;
    QWidget *m_detailColumn = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    MessageBar *m_saveFailureBar = nullptr;
    QWidget *m_overlay = nullptr;
    QVBoxLayout *m_overlayLayout = nullptr;
    QPointer<QWidget> m_sidebar;
    QPointer<QWidget> m_editor;
    QPointer<QWidget> m_footer;
    QPointer<QWidget> m_indicator;
    QPointer<QWidget> m_pill;
    QPointer<QWidget> m_watchedWindow;
    bool m_restoredOnce = false;
};
