#include "app/sidebar/SidebarView.h"

#include "app/common/ClearSearchButton.h"
#include "app/common/SeeThroughBase.h"
#include "app/common/Symbols.h"
#include "app/sidebar/ArrowlessMenuButtonStyle.h"
#include "app/sidebar/NoteRow.h"
#include "app/sidebar/NoteRowDelegate.h"
#include "app/sidebar/RelativeTimeClock.h"
#include "app/sidebar/SidebarListModel.h"
#include "app/sidebar/SidebarListView.h"
#include "app/sidebar/SidebarSort.h"
#include "notes/model/NotesManager.h"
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
    SeeThroughBase::apply(m_search);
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
    m_model = new SidebarListModel(m_notesManager, this);
    m_list = new SidebarListView(this, m_model);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new NoteRowDelegate(this, m_model));
    // A new order keeps the list where it was scrolled to; "No notes match"
    // follows the rows.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_scrollBeforeReset = m_list->verticalScrollBar()->value(); });
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { m_list->verticalScrollBar()->setValue(m_scrollBeforeReset); });
    for (auto rowsChanged : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, rowsChanged, this, &SidebarView::updateNoMatch);
    connect(m_model, &QAbstractItemModel::modelReset, this, &SidebarView::updateNoMatch);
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

    // Relative times are drawn again when they read otherwise.
    m_clock = new RelativeTimeClock(this);
    connect(m_clock, &RelativeTimeClock::due, this, &SidebarView::repaintRows);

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

bool SidebarView::canReorder() const
{
    return SidebarFilter::canReorder(search(), sortRaw());
}

bool SidebarView::hasEndZone() const
{
    return m_model->hasEndZone();
}

void SidebarView::refresh()
{
    const bool reorder = canReorder();
    m_model->show(search(), sortRaw(), reorder);
    updateNoMatch();
    if (!reorder)
        m_dropAtEnd = false;
}

void SidebarView::updateNoMatch()
{
    m_noMatchHolder->setVisible(m_model->noteRows() == 0 && !search().isEmpty());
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

void SidebarView::dismissSearch()
{
    m_search->clear();
    emit searchDismissed(); // the window gives the focus to the editor
    // Nothing in the sidebar keeps the keys, whoever answers the signal.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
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
            dismissSearch();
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
    if (event->type() == QEvent::ActivationChange)
        updateClock();
    QWidget::changeEvent(event);
}

bool SidebarView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Inside a window the sidebar hears of the window's activation through
    // these (ActivationChange reaches the window alone).
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        updateClock();
    return handled;
}

void SidebarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateClock();
}

void SidebarView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateClock();
}

void SidebarView::updateClock()
{
    m_clock->setActive(isVisible() && isActiveWindow());
}
