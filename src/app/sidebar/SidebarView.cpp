#include "app/sidebar/SidebarView.h"

#include "app/common/ClearSearchButton.h"
#include "app/sidebar/NoteRow.h"
#include "text/RelativeTime.h"
#include "app/sidebar/SidebarSort.h"
#include "app/common/Symbols.h"
#include "app/common/ThinScrollBarStyle.h"
#include "notes/model/NotesManager.h"
#include "platform/Notifications.h"
#include "platform/widgets/DragImageMask.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionToolButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {
enum Role { NoteRole = Qt::UserRole + 1, IsEndZoneRole };

QColor accent(const QPalette &palette)
{
    return palette.color(QPalette::Link);
}

// Lets what lies behind a widget show through where its style would fill
// with the base colour. A palette role, not a style sheet: a widget with a
// style sheet keeps the colours it had when the sheet was applied, and would
// stay in the old scheme after a switch between light and dark.
void seeThrough(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Base, Qt::transparent);
    widget->setPalette(palette);
}

// The sort button opens its menu on a press, like any menu button, but its
// face is the symbol alone, without the menu arrow in its corner.
class ArrowlessMenuButtonStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option);
            control == CC_ToolButton && button) {
            QStyleOptionToolButton plain = *button;
            plain.features &= ~QStyleOptionToolButton::HasMenu;
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

// The space above a row's card belongs to the row's cell: the list's top
// padding above the first row, the spacing between rows above the others.
// So the insertion indicator above any row, the first one included, is
// drawn inside the list.
int gapAbove(int row)
{
    return row == 0 ? SidebarView::listTopPadding : SidebarView::rowSpacing;
}

// The insertion indicator: a 2 px capsule in the accent colour, inset 6 px
// from the sides, 5 px above the edge it is laid on (in the 8 px gap).
void paintInsertionIndicator(QPainter *p, const QRect &rowRect, const QPalette &palette)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF bar(rowRect.left() + 6, rowRect.top() - 5 - 1, rowRect.width() - 12, 2);
    QPainterPath capsule;
    capsule.addRoundedRect(bar, 1, 1);
    p->fillPath(capsule, accent(palette));
    p->restore();
}
} // namespace

// The rows: the visible notes, then the end zone while reordering is allowed.
//
// In manual order with an empty search the rows are the model's own list,
// read in place: holding a copy would share the list's buffer, and the
// model's next edit would then copy all of its notes (a keystroke in a
// window with 10,000 notes paid ~20 ms for that). Otherwise the rows are the
// filtered or sorted copy. Only rows whose note changed are repainted.
class SidebarListModel : public QAbstractListModel
{
public:
    // Rows whose note changed in place are repainted at most this often:
    // while the user types, the edited note's row (title, time) follows a
    // few times a second instead of costing a repaint per keystroke.
    static constexpr int repaintIntervalMs = 150;

    explicit SidebarListModel(QObject *parent) : QAbstractListModel(parent)
    {
        m_repaint.setSingleShot(true);
        m_repaint.setInterval(repaintIntervalMs);
        QObject::connect(&m_repaint, &QTimer::timeout, this, [this] { repaintPending(); });
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_ids.size()) + (m_endZone ? 1 : 0);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const bool endZone = index.row() == m_ids.size();
        if (role == IsEndZoneRole)
            return endZone;
        const Note *note = noteAt(index.row());
        if (!note)
            return {};
        switch (role) {
        case Qt::DisplayRole: return note->title();
        case Qt::AccessibleTextRole: return note->title();
        default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        if (index.row() == m_ids.size())
            return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    }

    const Note *noteAt(int row) const
    {
        if (!m_source || row < 0 || row >= m_ids.size())
            return nullptr;
        const QList<Note> &list = m_source->notes();
        if (m_live)
            return row < list.size() ? &list.at(row) : nullptr;
        // A filtered row is its note's position in the model's list. Until
        // the list is filtered again after the model added, removed or moved
        // notes, a row whose position now holds another note finds its own.
        const qsizetype at = m_positions.at(row);
        if (at < list.size() && list.at(at).id == m_ids.at(row))
            return &list.at(at);
        for (const Note &note : list)
            if (note.id == m_ids.at(row))
                return &note;
        return nullptr;
    }
    bool endZone() const { return m_endZone; }

    // live: the rows are source's own list (positions is then ignored);
    // otherwise they are the notes at `positions` in source's list.
    void set(const NotesManager *source, bool live, std::vector<qsizetype> positions, bool endZone)
    {
        m_source = source;
        if (live || !source)
            positions.clear();
        const qsizetype count = !source ? 0 : live ? source->notes().size() : qsizetype(positions.size());
        auto noteOf = [&](qsizetype row) -> const Note & {
            return source->notes().at(live ? row : positions[size_t(row)]);
        };
        // One pass, nothing allocated: a search shown runs this a few times
        // a second while the user types.
        bool sameSequence = endZone == m_endZone && count == m_ids.size();
        for (qsizetype i = 0; sameSequence && i < count; ++i)
            sameSequence = noteOf(i).id == m_ids.at(i);
        if (!sameSequence) {
            m_repaint.stop();
            m_pending.clear();
            beginResetModel();
            m_ids.clear();
            m_stamps.clear();
            m_ids.reserve(count);
            m_stamps.reserve(count);
            for (qsizetype i = 0; i < count; ++i) {
                m_ids.append(noteOf(i).id);
                m_stamps.append(stampOf(noteOf(i)));
            }
            m_live = live;
            m_positions = std::move(positions);
            m_endZone = endZone;
            endResetModel();
            return;
        }
        for (qsizetype i = 0; i < count; ++i) {
            const qint64 stamp = stampOf(noteOf(i));
            if (stamp != m_stamps.at(i)) {
                m_stamps[i] = stamp;
                m_pending.insert(int(i));
            }
        }
        m_live = live;
        m_positions = std::move(positions);
        if (!m_pending.isEmpty() && !m_repaint.isActive())
            m_repaint.start();
    }

    // The note `id` of a list that is the model's own got new text at its
    // place: its row follows shortly, without comparing every row. False
    // when the rows are not the model's list as it is.
    bool noteEdited(const QUuid &id)
    {
        if (!m_live || !m_source || m_source->notes().size() != m_ids.size())
            return false;
        const qsizetype row = m_ids.indexOf(id);
        if (row < 0 || m_source->notes().at(row).id != id)
            return false;
        m_stamps[row] = stampOf(m_source->notes().at(row));
        m_pending.insert(int(row));
        if (!m_repaint.isActive())
            m_repaint.start();
        return true;
    }

    // Repaints the rows that changed in place now (also run by the timer).
    void repaintPending()
    {
        m_repaint.stop();
        const QSet<int> rows = std::exchange(m_pending, {});
        for (int row : rows) {
            if (row < m_ids.size() && m_repaintRow)
                m_repaintRow(index(row));
        }
    }
    // What repaints a row whose note changed in place. A row keeps its size,
    // so the list is not told through dataChanged(): a list view lays out
    // every row again on any dataChanged(), whatever the roles named
    // (~18 ms for 10,000 rows, ~200 ms for 100,000).
    void setRowRepaint(std::function<void(const QModelIndex &)> repaint) { m_repaintRow = std::move(repaint); }

private:
    // What a row shows changes with its note's text, which every edit gives a
    // new buffer. (Modification times are not compared: converting 10,000
    // local times costs ~20 ms a keystroke; a changed time alone shows within
    // the second, when the relative times are drawn again.)
    static qint64 stampOf(const Note &note)
    {
        return qint64(note.content.identity());
    }

    QPointer<const NotesManager> m_source;
    bool m_live = false;
    // The rows of a filtered list: positions in the model's list, which the
    // rows share rather than copy (a list of 100,000 notes is ~9.6 MB).
    std::vector<qsizetype> m_positions;
    QVector<QUuid> m_ids;
    QVector<qint64> m_stamps;
    bool m_endZone = false;
    QSet<int> m_pending;
    QTimer m_repaint;
    std::function<void(const QModelIndex &)> m_repaintRow;
};

class NoteRowDelegate : public QStyledItemDelegate
{
public:
    NoteRowDelegate(SidebarView *sidebar, SidebarListModel *model)
        : QStyledItemDelegate(sidebar), m_sidebar(sidebar), m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.data(IsEndZoneRole).toBool())
            return {0, gapAbove(index.row()) + SidebarView::endZoneHeight};
        if (m_rowHeight == 0 || option.font != m_heightFont) {
            m_heightFont = option.font;
            m_rowHeight = NoteRow::height(option.font);
        }
        return {0, gapAbove(index.row()) + m_rowHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.data(IsEndZoneRole).toBool()) {
            QRect top = option.rect.adjusted(0, gapAbove(index.row()), 0, 0);
            if (m_sidebar->dropAtEnd())
                paintInsertionIndicator(p, top, m_sidebar->palette());
            return;
        }
        const Note *note = m_model->noteAt(index.row());
        if (!note)
            return;
        const QRect card = option.rect.adjusted(0, gapAbove(index.row()), 0, 0);
        NoteRow row;
        row.note = *note;
        row.title = note->title();
        const auto current = m_sidebar->notesManager() ? m_sidebar->notesManager()->currentNote() : std::nullopt;
        row.isSelected = current && current->id == note->id;
        // The sidebar's palette: the list's own has a transparent base.
        const QPalette palette = m_sidebar->palette();
        row.paint(p, card, palette, option.font);
        if (m_sidebar->dropTargetID() == note->id)
            paintInsertionIndicator(p, card, palette);
    }

private:
    SidebarView *m_sidebar;
    SidebarListModel *m_model;
    mutable QFont m_heightFont;
    mutable int m_rowHeight = 0;
};

// The list with the drag and drop rules of the sidebar.
class SidebarListView : public QListView
{
public:
    SidebarListView(SidebarView *sidebar, SidebarListModel *model) : QListView(sidebar), m_sidebar(sidebar), m_model(model)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(false);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setMouseTracking(true);
        setViewportMargins(0, 0, 0, 0);
        // A drag held near the top or bottom edge scrolls the list on, though
        // no new drag events come while the pointer stays still; the row that
        // comes under the pointer takes the indicator.
        m_edgeScroll.setInterval(30);
        connect(&m_edgeScroll, &QTimer::timeout, this, [this] {
            const int step = m_dragInside ? edgeStep(m_dragPos) : 0;
            QScrollBar *bar = verticalScrollBar();
            const int before = bar->value();
            bar->setValue(before + step);
            if (bar->value() == before) {
                m_edgeScroll.stop();
                return;
            }
            hover(indexAt(m_dragPos));
        });
        viewport()->setAutoFillBackground(false);
        seeThrough(this);
        ThinScrollBarStyle::apply(this);
    }

    // Row under a point of the viewport: a note, the end zone, or nothing.
    QModelIndex rowAt(const QPoint &pos) const { return indexAt(pos); }

protected:
    // A list view starts a drag only from a selected item, and this list
    // selects nothing: a row pressed and moved past the drag distance
    // starts the drag here.
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressPos = event->position().toPoint();
        m_pressed = cardAt(m_pressPos);
        QListView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPoint at = event->position().toPoint();
        if ((event->buttons() & Qt::LeftButton) && m_pressed.isValid()
            && (at - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            const QModelIndex pressed = std::exchange(m_pressed, QModelIndex());
            if (const Note *note = m_model->noteAt(pressed.row())) {
                const Note dragged = *note;
                dragRow(dragged, m_pressPos - visualRect(pressed).topLeft());
                return;
            }
        }
        QListView::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QModelIndex index = cardAt(event->position().toPoint());
        QListView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && index.isValid() && index == m_pressed) {
            if (const Note *note = m_model->noteAt(index.row())) {
                if (m_sidebar->notesManager()) {
                    m_sidebar->notesManager()->select(*note);
                    emit m_sidebar->noteOpened();
                }
            }
        }
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        const QModelIndex index = indexAt(event->pos());
        const Note *note = m_model->noteAt(index.row());
        if (!note)
            return;
        QMenu *menu = m_sidebar->contextMenuFor(*note);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        m_dragInside = event->mimeData()->hasText();
        if (m_dragInside)
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        m_dragPos = event->position().toPoint();
        if (edgeStep(m_dragPos) != 0 && !m_edgeScroll.isActive())
            m_edgeScroll.start();
        const QModelIndex index = indexAt(m_dragPos);
        hover(index);
        if (event->mimeData()->hasText() && index.isValid())
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragLeaveEvent(QDragLeaveEvent *) override
    {
        m_dragInside = false;
        m_edgeScroll.stop();
        hover(QModelIndex());
    }

    void dropEvent(QDropEvent *event) override
    {
        m_dragInside = false;
        m_edgeScroll.stop();
        const QModelIndex index = indexAt(event->position().toPoint());
        const QStringList texts =
            event->mimeData()->hasText() ? QStringList{event->mimeData()->text()} : QStringList{};
        hover(QModelIndex());
        bool accepted = false;
        if (index.data(IsEndZoneRole).toBool()) {
            accepted = m_sidebar->dropNoteAtEnd(texts);
        } else if (const Note *note = m_model->noteAt(index.row())) {
            const Note target = *note;
            accepted = m_sidebar->dropNote(texts, target);
        }
        if (accepted)
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    // The row whose card is under a point: the gap above a card belongs to
    // the row's cell but not to its card.
    QModelIndex cardAt(const QPoint &pos) const
    {
        const QModelIndex index = indexAt(pos);
        if (index.isValid() && pos.y() < visualRect(index).top() + gapAbove(index.row()))
            return {};
        return index;
    }

    // The payload is worked out now, when the drag starts: the note's id
    // while reordering is allowed, else empty text that no drop accepts.
    void dragRow(const Note &note, QPoint grabbedAt)
    {
        auto *mime = new QMimeData;
        mime->setText(m_sidebar->dragPayload(note));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        const QPixmap image = SidebarView::dragImage(note.title(), font(), m_sidebar->palette(), devicePixelRatioF());
        drag->setPixmap(image);
        const QSize imageSize = image.deviceIndependentSize().toSize();
        drag->setHotSpot(QPoint(qBound(0, grabbedAt.x(), imageSize.width() - 1),
                                qBound(0, grabbedAt.y(), imageSize.height() - 1)));
        if (m_sidebar->m_dragRunner)
            m_sidebar->m_dragRunner(drag);
        else {
            const DragImageMask shape(image);
            drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
        }
        drag->deleteLater();
        // A drag that ended outside the list leaves no indicator behind.
        m_dragInside = false;
        m_edgeScroll.stop();
        hover(QModelIndex());
    }

    // How far a drag at this point of the viewport scrolls the list each
    // tick: nothing away from the edges, faster the closer it is to one.
    int edgeStep(const QPoint &pos) const
    {
        const int margin = 24;
        if (pos.y() < margin)
            return -(2 + (margin - pos.y()) / 2);
        if (pos.y() > viewport()->height() - margin)
            return 2 + (pos.y() - (viewport()->height() - margin)) / 2;
        return 0;
    }

    // One report per change of hover state, for rows and the end zone.
    void hover(const QModelIndex &index)
    {
        const Note *note = m_model->noteAt(index.row());
        const std::optional<QUuid> id = note ? std::optional<QUuid>(note->id) : std::nullopt;
        if (id != m_hovered) {
            if (m_hovered)
                m_sidebar->updateDropTarget(*m_hovered, false);
            m_hovered = id;
            if (id)
                m_sidebar->updateDropTarget(*id, true);
        }
        const bool atEnd = index.isValid() && index.data(IsEndZoneRole).toBool();
        if (atEnd != m_sidebar->dropAtEnd())
            m_sidebar->setDropAtEnd(atEnd);
    }

    QPixmap dragImage(const QString &title) const
    {
        const QFont f = NoteRow::titleFont(font());
        const QFontMetrics fm(f);
        const QString text = fm.elidedText(title, Qt::ElideRight, 260);
        const QSize size(fm.horizontalAdvance(text) + 24, fm.height() + 20);
        const qreal dpr = devicePixelRatioF();
        QPixmap pixmap(size * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 8, 8);
        const QPalette colours = m_sidebar->palette();
        QColor fill = colours.color(QPalette::Base);
        fill.setAlphaF(0.85);
        p.fillPath(path, fill);
        p.setFont(f);
        p.setPen(colours.color(QPalette::WindowText));
        p.drawText(QRect(12, 10, size.width() - 24, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        return pixmap;
    }

    SidebarView *m_sidebar;
    SidebarListModel *m_model;
    QModelIndex m_pressed;
    QPoint m_pressPos;
    std::optional<QUuid> m_hovered;
    bool m_dragInside = false;
    QPoint m_dragPos;
    QTimer m_edgeScroll;
};

SidebarView::SidebarView(NotesManager *notesManager, QWidget *parent)
    : QWidget(parent)
    , m_notesManager(notesManager)
{
    setObjectName(QStringLiteral("sidebar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the search box and the sort button.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 4, 12, 0);
    header->setSpacing(6);
    auto *searchBox = new QWidget(this);
    searchBox->setObjectName(QStringLiteral("searchBox"));
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(8, 6, 8, 6);
    searchRow->setSpacing(6);
    m_searchIcon = new QLabel(searchBox);
    m_searchIcon->setAccessibleName(QString());
    searchRow->addWidget(m_searchIcon);
    m_search = new QLineEdit(searchBox);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setAccessibleName(QStringLiteral("Search notes"));
    m_search->setFrame(false);
    seeThrough(m_search);
    m_search->installEventFilter(this);
    searchRow->addWidget(m_search, 1);
    m_clear = new ClearSearchButton(14, searchBox);
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    searchRow->addWidget(m_clear);
    searchBox->installEventFilter(this);
    header->addWidget(searchBox, 1);

    m_sortButton = new QToolButton(this);
    m_sortButton->setAutoRaise(true);
    m_sortButton->setToolTip(QStringLiteral("Sort notes"));
    m_sortButton->setAccessibleName(QStringLiteral("Sort notes"));
    m_sortButton->setPopupMode(QToolButton::InstantPopup);
    auto *sortStyle = new ArrowlessMenuButtonStyle;
    sortStyle->setParent(m_sortButton);
    m_sortButton->setStyle(sortStyle);
    m_sortMenu = new QMenu(m_sortButton);
    m_sortMenu->addSection(QStringLiteral("Sort By"));
    // Check marks are set from the stored text (none for an unknown one),
    // not by an exclusive group.
    for (const SidebarSort sort : SidebarSort::allCases()) {
        QAction *action = m_sortMenu->addAction(sort.label());
        action->setCheckable(true);
        action->setData(sort.rawValue());
        connect(action, &QAction::triggered, this, [this, raw = sort.rawValue()] {
            setSortRaw(raw);
            updateSortMenu(); // choosing the current order again leaves its mark
        });
    }
    connect(m_sortMenu, &QMenu::aboutToShow, this, &SidebarView::updateSortMenu);
    // While the menu holds the pointer, the button hears nothing of the
    // pointer leaving it, and would stay raised until hovered again. Once the
    // menu is gone, settle the hover from where the pointer is.
    connect(m_sortMenu, &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, m_sortButton, [button = m_sortButton] {
            if (!button->underMouse() || button->rect().contains(button->mapFromGlobal(QCursor::pos())))
                return;
            button->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(button, &leave);
            button->update();
        });
    });
    m_sortButton->setMenu(m_sortMenu);
    header->addWidget(m_sortButton);
    column->addLayout(header);

    // The list.
    // The message stands where the list's content would begin (its top
    // padding), padded 20 more. The padding is the holder's layout margin: a
    // label's own contents margins are dropped when it is first shown.
    m_noMatchHolder = new QWidget(this);
    auto *noMatchLayout = new QVBoxLayout(m_noMatchHolder);
    noMatchLayout->setContentsMargins(12, listTopPadding + 20, 12, 0);
    m_noMatch = new QLabel(QStringLiteral("No notes match"), m_noMatchHolder);
    m_noMatch->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    noMatchLayout->addWidget(m_noMatch);
    m_noMatchHolder->setVisible(false);
    column->addWidget(m_noMatchHolder);
    m_model = new SidebarListModel(this);
    m_list = new SidebarListView(this, m_model);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new NoteRowDelegate(this, m_model));
    m_model->setRowRepaint([list = m_list](const QModelIndex &index) {
        list->update(index);
#if QT_CONFIG(accessibility)
        // What a dataChanged() would have told assistive technology.
        if (QAccessible::isActive()) {
            QAccessibleTableModelChangeEvent event(list, QAccessibleTableModelChangeEvent::DataChanged);
            event.setFirstRow(index.row());
            event.setLastRow(index.row());
            event.setFirstColumn(0);
            event.setLastColumn(0);
            QAccessible::updateAccessibility(&event);
        }
#endif
    });
    auto *listHolder = new QWidget(this);
    auto *listLayout = new QVBoxLayout(listHolder);
    listLayout->setContentsMargins(12, 0, 12, 0); // the top padding is the first row's
    listLayout->addWidget(m_list);
    column->addWidget(listHolder, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_clear->setVisible(!m_search->text().isEmpty());
        refresh();
    });
    if (m_notesManager) {
        // In manual order with no search the rows are the model's list and
        // following it costs next to nothing. A search or a sort works over
        // every note (and analyses an edited note again), so while the notes
        // change on every keystroke it runs at most every refreshIntervalMs.
        m_refreshTimer = new QTimer(this);
        m_refreshTimer->setSingleShot(true);
        m_refreshTimer->setInterval(refreshIntervalMs);
        connect(m_refreshTimer, &QTimer::timeout, this, [this] { refreshAfterChanges(); });
        connect(m_notesManager, &NotesManager::notesChanged, this, [this] {
            // Typing changes one note's text and nothing else: a search then
            // looks at that note again, not at every note.
            const std::optional<QUuid> &edited = m_notesManager->noteEditedInPlace();
            if (edited)
                m_editedSinceRefresh.insert(*edited);
            else
                m_changedSinceRefresh = true;
            if (showsModelListAsIs()) {
                // The rows are the model's list: an edit repaints its row.
                if (edited && !m_changedSinceRefresh && m_model->noteEdited(*edited))
                    m_editedSinceRefresh.clear();
                else
                    refresh();
            } else if (!m_refreshTimer->isActive()) {
                m_refreshTimer->start();
            }
        });
        // Every edit of the current note is announced as a change of it;
        // only a change of which note is current moves the highlight.
        connect(m_notesManager, &NotesManager::currentNoteChanged, this, [this] {
            const auto &current = m_notesManager->currentNote();
            const std::optional<QUuid> id = current ? std::optional<QUuid>(current->id) : std::nullopt;
            if (id != m_currentID) {
                m_currentID = id;
                repaintRows();
            }
        });
    }
    Settings::shared().observe(SettingsKeys::sidebarSort, this, [this] {
        updateSortMenu();
        refresh();
    });
    m_focusObserver = NotificationCenter::shared().observe(Notifications::focusNoteSearch, [this](const auto &) {
        focusSearch();
    });

    // Relative times are drawn again as they age.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, [this] {
        if (isVisible())
            m_list->viewport()->update();
    });
    m_clock->start();

    applyColours();
    updateSortMenu();
    refresh();
}

SidebarView::~SidebarView() = default;

QListView *SidebarView::list() const
{
    return m_list;
}

QString SidebarView::search() const
{
    return m_search->text();
}

void SidebarView::setSearch(const QString &text)
{
    m_search->setText(text);
}

QString SidebarView::sortRaw() const
{
    return Settings::shared().string(SettingsKeys::sidebarSort, SettingsDefaults::sidebarSort);
}

void SidebarView::setSortRaw(const QString &raw)
{
    Settings::shared().setString(SettingsKeys::sidebarSort, raw);
}

QList<Note> SidebarView::visibleNotes()
{
    if (!m_notesManager)
        return {};
    return m_filter.visibleNotes(m_notesManager->notes(), search(), sortRaw());
}

bool SidebarView::canReorder() const
{
    return SidebarFilter::canReorder(search(), sortRaw());
}

bool SidebarView::hasEndZone() const
{
    return m_model->endZone();
}

bool SidebarView::showsModelListAsIs() const
{
    const QString sort = sortRaw();
    return SidebarFilter::query(search()).isEmpty() && sort != QLatin1String("title")
        && sort != QLatin1String("lastEdited");
}

void SidebarView::refresh()
{
    refreshAfterChanges(false);
}

void SidebarView::refreshAfterChanges(bool onlyNotesMayHaveChanged)
{
    if (m_refreshTimer)
        m_refreshTimer->stop();
    const QSet<QUuid> edited = std::exchange(m_editedSinceRefresh, {});
    const bool changed = std::exchange(m_changedSinceRefresh, false);
    const bool onlyEdits = onlyNotesMayHaveChanged && !changed;
    const bool reorder = canReorder();
    const int scroll = m_list->verticalScrollBar()->value();
    const bool live = m_notesManager && showsModelListAsIs();
    bool empty = true;
    if (live) {
        empty = m_notesManager->notes().isEmpty();
        m_model->set(m_notesManager, true, {}, reorder);
    } else {
        std::vector<qsizetype> positions;
        if (m_notesManager && onlyEdits)
            positions = m_filter.visiblePositionsAfterEdits(m_notesManager->notes(), search(), sortRaw(), edited);
        else if (m_notesManager)
            positions = m_filter.visiblePositions(m_notesManager->notes(), search(), sortRaw());
        empty = positions.empty();
        m_model->set(m_notesManager, false, std::move(positions), reorder);
    }
    m_list->verticalScrollBar()->setValue(scroll);
    m_noMatchHolder->setVisible(empty && !search().isEmpty());
    if (!reorder) {
        m_dropAtEnd = false;
    }
}

void SidebarView::repaintRows()
{
    m_list->viewport()->update();
}

QPixmap SidebarView::dragImage(const QString &title, const QFont &font, const QPalette &palette, qreal dpr)
{
    const QFont f = NoteRow::titleFont(font);
    const QFontMetrics fm(f);
    const QString text = fm.elidedText(title, Qt::ElideRight, 260);
    const QSize size(fm.horizontalAdvance(text) + 2 * NoteRow::horizontalPadding,
                     fm.height() + 2 * NoteRow::verticalPadding);
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), NoteRow::radius, NoteRow::radius);
    // Opaque, as the rows are: the corners outside the card stay clear, and
    // the drag image's window is cut to them where nothing composites.
    p.fillPath(path, NoteRow::thinMaterial(palette));
    p.setFont(f);
    p.setPen(palette.color(QPalette::WindowText));
    p.drawText(QRect(NoteRow::horizontalPadding, NoteRow::verticalPadding, size.width() - 2 * NoteRow::horizontalPadding,
                     fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text);
    return pixmap;
}

QString SidebarView::dragPayload(const Note &note) const
{
    return canReorder() ? note.id.toString(QUuid::WithoutBraces).toUpper() : QString();
}

bool SidebarView::dropNote(const QStringList &texts, const Note &before)
{
    m_dropTargetID.reset();
    repaintRows();
    if (!canReorder())
        return false;
    const std::optional<QUuid> id = SidebarFilter::droppedNoteId(texts);
    if (!id)
        return false;
    if (m_notesManager) {
        beginReorderTransition();
        m_notesManager->moveNote(*id, before.id);
    }
    return true;
}

bool SidebarView::dropNoteAtEnd(const QStringList &texts)
{
    setDropAtEnd(false);
    const std::optional<QUuid> id = SidebarFilter::droppedNoteId(texts);
    if (!id)
        return false;
    if (m_notesManager) {
        beginReorderTransition();
        m_notesManager->moveNoteToEnd(*id);
    }
    return true;
}

void SidebarView::beginReorderTransition()
{
    // The list as it was fades out over the new order in 0.18 s, eased in
    // and out, so the move reads as a transition rather than a jump.
    if (!m_list->isVisible())
        return;
    auto *before = new QLabel(m_list->viewport());
    before->setPixmap(m_list->viewport()->grab());
    before->setGeometry(m_list->viewport()->rect());
    before->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *opacity = new QGraphicsOpacityEffect(before);
    opacity->setOpacity(1.0);
    before->setGraphicsEffect(opacity);
    before->show();
    auto *fade = new QPropertyAnimation(opacity, "opacity", before);
    fade->setDuration(reorderTransitionMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade, &QPropertyAnimation::finished, before, &QObject::deleteLater);
    fade->start();
}

void SidebarView::updateDropTarget(const QUuid &id, bool isTargeted)
{
    if (isTargeted && canReorder())
        m_dropTargetID = id;
    else if (m_dropTargetID == id)
        m_dropTargetID.reset();
    repaintRows();
}

void SidebarView::setDropAtEnd(bool hovering)
{
    if (m_dropAtEnd == hovering)
        return;
    m_dropAtEnd = hovering;
    repaintRows();
}

void SidebarView::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
}

bool SidebarView::searchFocused() const
{
    return m_search->hasFocus();
}

QMenu *SidebarView::contextMenuFor(const Note &note)
{
    NoteRow row;
    row.note = note;
    row.title = note.title();
    QPointer<NotesManager> model = m_notesManager;
    row.onSelect = [model, note] {
        if (model)
            model->select(note);
    };
    row.onDelete = [model, note] {
        if (model)
            model->trashNote(note);
    };
    return row.contextMenu(this);
}

void SidebarView::updateSortMenu()
{
    const QString raw = sortRaw();
    for (QAction *action : m_sortMenu->actions()) {
        if (action->isCheckable())
            action->setChecked(action->data().toString() == raw);
    }
}

bool SidebarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            m_search->clear();
            emit searchDismissed(); // the window gives the focus to the editor
            if (m_search->hasFocus())
                m_search->clearFocus();
            return true;
        }
    }
    if (watched->objectName() == QLatin1String("searchBox") && event->type() == QEvent::Paint) {
        auto *box = static_cast<QWidget *>(watched);
        QPainter p(box);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(box->rect()), 8, 8);
        QColor fill = palette().color(QPalette::Base);
        fill.setAlphaF(0.6);
        p.fillPath(path, fill);
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), material(palette()));
    p.fillRect(QRect(width() - 1, 0, 1, height()), edgeColour(palette()));
}

QColor SidebarView::material(const QPalette &palette)
{
    // A veil over the window's backdrop (whatever the compositor lets
    // through): a shade darker than the editor beside it in either scheme,
    // more so in dark, where a small step of lightness shows less.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    return QColor(0, 0, 0, dark ? 72 : 12);
}

QColor SidebarView::edgeColour(const QPalette &palette)
{
    QColor edge = palette.color(QPalette::WindowText);
    edge.setAlpha(31);
    return edge;
}

void SidebarView::applyColours()
{
    const QPalette pal = palette();
    const QColor secondary = pal.color(QPalette::PlaceholderText);
    m_searchIcon->setPixmap(Symbols::icon(QStringLiteral("magnifyingglass"), secondary, 14).pixmap(14, 14));
    m_clear->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), secondary, 14));
    m_sortButton->setIcon(Symbols::icon(QStringLiteral("arrow.up.arrow.down"), pal.color(QPalette::WindowText), 16));
    QPalette secondaryPalette = pal;
    secondaryPalette.setColor(QPalette::WindowText, secondary);
    m_noMatch->setPalette(secondaryPalette);
}

void SidebarView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}
