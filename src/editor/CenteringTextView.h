#pragma once

#include <QTextEdit>

#include <functional>

class ColumnDocumentLayout;
class FindBar;

// The editor's text view: plain text in a column at most `columnWidth`
// pixels wide in the middle of the view, Ctrl-click on a styled link opens
// it, and a hook runs before every find action.
//
// Its document is laid out by ColumnDocumentLayout, so styling stays out of
// the document (see BlockStyle). Enter, Tab, Ctrl+Space and Escape are offered
// to the command handler first, the way a text view asks its delegate.
class CenteringTextView : public QTextEdit
{
    Q_OBJECT
public:
    // RequestSuggestion is Ctrl+Space, the completion key of editors here
    // (Alt+Tab belongs to the window manager).
    enum class Command { InsertNewline, InsertTab, RequestSuggestion, CancelOperation };
    // The five find actions, numbered as the Find menu's items.
    enum FindAction { ShowFindInterface = 1, NextMatch = 2, PreviousMatch = 3, SetSearchString = 7, ShowReplaceInterface = 12 };

    explicit CenteringTextView(QWidget *parent = nullptr);
    ~CenteringTextView() override;

    qreal columnWidth() const { return m_columnWidth; }
    ColumnDocumentLayout *columnLayout() const { return m_layout; }

    // Runs before each find action (the editor removes ghost text there).
    std::function<void()> beforeFind;
    // Asked first for Enter, Tab, Ctrl+Space and Escape; true when handled.
    std::function<bool(Command)> commandHandler;

    void setFindBar(FindBar *bar) { m_findBar = bar; }
    FindBar *findBar() const { return m_findBar; }
    // The Find menu's actions (the menu calls performTextFinderAction on
    // the focused widget); each runs beforeFind first.
    Q_INVOKABLE void performTextFinderAction(int action);
    Q_INVOKABLE void performFindPanelAction(int action);

    // Sets the horizontal text inset for a view this wide: half of what is
    // left beside the column, at least 40; the vertical inset is 12. The
    // inset is written only when it moves by more than half a pixel.
    void updateColumnInset(qreal boundsWidth);

    // The fade at the top (48) and bottom (64) edges of the text.
    void setFadeMask(qreal top, qreal bottom);

    // How much of the view's bottom edge something floating over the text
    // hides (the window's pill), in pixels. The caret is never left there,
    // however short the view; a change re-places a caret that is on screen.
    void setCoveredBottom(qreal covered);
    qreal coveredBottom() const { return m_coveredBottom; }

    // Scrolls as little as needed to bring the caret's line clear of the
    // content insets, the fades and the covered bottom (the band where text
    // shows unfaded and nothing floats over it). Every request of the text
    // view to keep the caret visible ends here. A view too short for that
    // band gives up the insets and the fades, never the covered bottom.
    void keepCaretClear();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

private slots:
    void visibilityRequested(const QRectF &rect);

private:
    bool openLinkAt(const QPointF &viewportPoint);
    void updateFadeMask();

    ColumnDocumentLayout *m_layout = nullptr;
    FindBar *m_findBar = nullptr;
    qreal m_fadeTop = 0;
    qreal m_fadeBottom = 0;
    qreal m_coveredBottom = 0;
    qreal m_columnWidth = 700;
    bool m_swallowMouse = false;
};
