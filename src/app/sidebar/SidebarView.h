#pragma once

#include "app/sidebar/SidebarFilter.h"
#include "app/sidebar/SidebarListModel.h"
#include "notes/storage/Note.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

#include "notes/model/NotesManager.h"
class QDrag;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QTimer;
class RelativeTimeClock;
class QToolButton;
class SidebarListModel;
class SidebarListView;

// The list column of a main window: a search field and a sort menu over a
// scrolling list with one row per note. Clicking a row opens its note; a
// row's context menu reveals, exports or trashes it; in manual order, and
// only while the search is empty, rows can be dragged to reorder the notes.
// The sidebar owns no notes: it reads the window's NotesManager and changes
// it only through the model's operations. The sort order is the raw text
// under "sidebarSort", shared by every window.
class SidebarView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int endZoneHeight = 36;
    static constexpr int rowSpacing = 8;
    static constexpr int listTopPadding = 10;
    static constexpr int refreshIntervalMs = SidebarListModel::refreshIntervalMs;
    static constexpr int reorderTransitionMs = 180;

    explicit SidebarView(NotesManager *notesManager, QWidget *parent = nullptr);
    ~SidebarView() override;

    NotesManager *notesManager() const { return m_notesManager; }

    bool canReorder() const;
    QString search() const;
    void setSearch(const QString &text);
    QString sortRaw() const;
    void setSortRaw(const QString &raw);

    // Drops of plain texts: the first text must be a note's UUID.
    bool dropNote(const QStringList &texts, const Note &before);
    bool dropNoteAtEnd(const QStringList &texts);
    // A drag entered (isTargeted) or left the row of note `id`.
    void updateDropTarget(const QUuid &id, bool isTargeted);
    std::optional<QUuid> dropTargetID() const { return m_dropTargetID; }
    bool dropAtEnd() const { return m_dropAtEnd; }
    void setDropAtEnd(bool hovering);
    // What a drag of a row carries: its id as text while reordering is
    // allowed, else empty text.
    QString dragPayload(const Note &note) const;
    // Runs a drag that a row started to its end and returns the action
    // taken. By default QDrag::exec, which leaves it to the desktop's drag
    // loop; a test stands in for that loop here.
    // The image a dragged row shows: its title on one line on a card with
    // round corners, clear outside them.
    static QPixmap dragImage(const QString &title, const QFont &font, const QPalette &palette, qreal dpr);
    using DragRunner = std::function<Qt::DropAction(QDrag *)>;
    void setDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }

    // The sidebar's own material over the window's backdrop, and the
    // hairline at its edge next to the editor.
    static QColor material(const QPalette &palette);
    static QColor edgeColour(const QPalette &palette);

    void focusSearch();
    bool searchFocused() const;
    // Escape in the search field or the list: empties the search and hands
    // the keys back to the text, that is to the note the list shows open.
    void dismissSearch();

    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearButton() const { return m_clear; }
    QToolButton *sortButton() const { return m_sortButton; }
    QMenu *sortMenu() const { return m_sortMenu; }
    QLabel *noMatchLabel() const { return m_noMatch; }
    QListView *list() const;
    // Whether the 36 px end zone is below the last row.
    bool hasEndZone() const;
    // The context menu of the row of a note (the caller owns it).
    QMenu *contextMenuFor(const Note &note);
    // What wakes the rows when their relative times change; it runs while
    // the sidebar is shown in the active window.
    RelativeTimeClock *relativeTimeClock() const { return m_clock; }

signals:
    // A click on a row opened its note.
    void noteOpened();
    // Escape in the search field or the list emptied the search; the
    // sidebar gives up the focus.
    void searchDismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class SidebarListView;
    // The rows for the search and the sort as they are now.
    void refresh();
    void updateNoMatch();
    void updateSortMenu();
    void applyColours();
    void repaintRows();
    void beginReorderTransition();
    void updateClock();

    QPointer<NotesManager> m_notesManager;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QLabel *m_searchIcon = nullptr;
    QToolButton *m_sortButton = nullptr;
    QMenu *m_sortMenu = nullptr;
    QLabel *m_noMatch = nullptr;
    QWidget *m_noMatchHolder = nullptr;
    SidebarListView *m_list = nullptr;
    SidebarListModel *m_model = nullptr;
    RelativeTimeClock *m_clock = nullptr;
    int m_scrollBeforeReset = 0;
    std::optional<QUuid> m_dropTargetID;
    bool m_dropAtEnd = false;
    std::optional<QUuid> m_currentID;
    DragRunner m_dragRunner;
};
