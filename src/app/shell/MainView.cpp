#include "app/shell/MainView.h"

#include "app/shell/AIStatusIndicator.h"
#include "app/footer/FooterView.h"
#include "app/shell/GlassPill.h"
#include "app/shell/MessageBar.h"
#include "app/sidebar/SidebarView.h"
#include "editor/CenteringTextView.h"
#include "editor/EditorView.h"
#include "export/ExportService.h"
#include "editor/CenteringTextView.h"
#include "editor/FindBar.h"
#include "notes/model/NotesManager.h"
#include "notes/model/QuitSafeguard.h"
#include "platform/DesktopOpener.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

MainView::MainView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setObjectName(QStringLiteral("splitView"));
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    layout->addWidget(m_split);

    m_sidebarColumn = new QWidget(m_split);
    m_sidebarColumn->setObjectName(QStringLiteral("sidebarColumn"));
    m_sidebarColumn->setMinimumWidth(sidebarMinimumWidth);
    m_sidebarColumn->setMaximumWidth(sidebarMaximumWidth);
    m_sidebarLayout = new QVBoxLayout(m_sidebarColumn);
    m_sidebarLayout->setContentsMargins(0, 0, 0, 0);
    m_sidebarLayout->setSpacing(0);

    m_detailColumn = new QWidget(m_split);
    m_detailColumn->setObjectName(QStringLiteral("detailColumn"));
    m_detailLayout = new QVBoxLayout(m_detailColumn);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailLayout->setSpacing(0);
    m_detailColumn->installEventFilter(this);
    // Above the editor, hidden until a save fails.
    m_saveFailureBar = new MessageBar(m_detailColumn);
    m_detailLayout->addWidget(m_saveFailureBar);

    m_split->addWidget(m_sidebarColumn);
    m_split->addWidget(m_detailColumn);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({sidebarIdealWidth, 10000});

    // Floats over the editor and footer, centred, 52 px above the bottom.
    m_overlay = new QWidget(m_detailColumn);
    m_overlay->setObjectName(QStringLiteral("statusOverlay"));
    m_overlayLayout = new QVBoxLayout(m_overlay);
    m_overlayLayout->setContentsMargins(0, 0, 0, 0);
    m_overlayLayout->setSpacing(overlaySpacing);
    m_overlayLayout->setAlignment(Qt::AlignHCenter);

    // Detail-only until the view is shown.
    m_sidebarColumn->hide();

    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MainView::flushPendingSaves);
}

MainView::~MainView()
{
    flushPendingSaves();
    // The places hold widgets that may point at the model; they go first.
    m_detailColumn->removeEventFilter(this);
    m_overlay = nullptr;
    delete m_split;
    m_split = nullptr;
}

void MainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
    if (!m_notesManager)
        createModel();
    if (!m_restoredOnce && !event->spontaneous()) {
        m_restoredOnce = true;
        restoreColumnVisibility();
    }
    placeOverlay();
    updateDetailMinimum();
}

void MainView::createModel()
{
    m_notesManager = std::make_unique<NotesManager>();
    setSidebar(makeSidebar());
    setEditor(makeEditor());
    setFooter(makeFooter());
    setStatusOverlay(makeStatusIndicator(), makeGlassPill());
    connect(m_notesManager.get(), &NotesManager::saveFailuresChanged, this, &MainView::showSaveFailure);
    showSaveFailure();
    // The window opens with the keys going to the text, whatever else it
    // shows (the sidebar's search field comes first in the focus chain).
    focusEditor();
    emit modelCreated(m_notesManager.get());
}

// The views of the places, each made once the window's model exists.
QWidget *MainView::makeSidebar()
{
    auto *sidebar = new SidebarView(m_notesManager.get());
    connect(sidebar, &SidebarView::noteOpened, this, &MainView::focusEditor);
    connect(sidebar, &SidebarView::searchDismissed, this, &MainView::focusEditor);
    connect(this, &MainView::focusNoteSearch, sidebar, &SidebarView::focusSearch);
    return sidebar;
}

QWidget *MainView::makeEditor()
{
    return new EditorView(*m_notesManager);
}

QWidget *MainView::makeFooter()
{
    auto *footer = new FooterView;
    // The footer counts the current note's text as the editor holds it,
    // edit by edit (a keystroke recounts its paragraph, not the note).
    if (auto *editor = qobject_cast<EditorView *>(m_editor.data())) {
        footer->followDocument(editor->textView()->document());
        return footer;
    }
    // Without the editor, from the model: every edit of the current note
    // is announced as a change of it.
    NotesManager *model = m_notesManager.get();
    auto follow = [footer, model] {
        footer->setText(model->currentNote() ? model->currentNote()->content.toString() : QString());
    };
    connect(model, &NotesManager::currentNoteChanged, footer, follow);
    follow();
    return footer;
}

QWidget *MainView::makeStatusIndicator()
{
    return new AIStatusIndicator;
}

QWidget *MainView::makeGlassPill()
{
    auto *pill = new GlassPill(m_notesManager.get());
    connect(pill, &GlassPill::noteCreated, this, &MainView::focusEditor);
    return pill;
}

void MainView::replaceIn(QVBoxLayout *layout, QPointer<QWidget> &slot, QWidget *widget, int index)
{
    if (slot == widget)
        return;
    delete slot.data();
    slot = widget;
    if (widget)
        layout->insertWidget(std::min(index, layout->count()), widget);
}

void MainView::setSidebar(QWidget *sidebar)
{
    replaceIn(m_sidebarLayout, m_sidebar, sidebar, 0);
}

void MainView::showSaveFailure()
{
    // The latest failure of a note not saved since; none: the bar goes.
    const auto &failures = m_notesManager->saveFailures();
    if (failures.isEmpty()) {
        m_saveFailureBar->hide();
        return;
    }
    m_saveFailureBar->showMessage(failures.last().message, failures.last().informativeText);
}

void MainView::setEditor(QWidget *editor)
{
    replaceIn(m_detailLayout, m_editor, editor, 1); // below the bar
    if (editor)
        m_detailLayout->setStretchFactor(editor, 1);
    m_overlay->raise();
}

void MainView::setFooter(QWidget *footer)
{
    replaceIn(m_detailLayout, m_footer, footer, m_editor ? 2 : 1);
    m_overlay->raise();
}

void MainView::setStatusOverlay(QWidget *indicator, QWidget *pill)
{
    replaceIn(m_overlayLayout, m_indicator, indicator, 0);
    replaceIn(m_overlayLayout, m_pill, pill, m_indicator ? 1 : 0);
    for (QWidget *widget : {indicator, pill}) {
        if (widget)
            m_overlayLayout->setAlignment(widget, Qt::AlignHCenter);
    }
    m_overlay->raise();
    placeOverlay();
}

void MainView::updateDetailMinimum()
{
    if (!m_detailColumn || !m_detailLayout)
        return;
    QSize least = m_detailLayout->minimumSize();
    int findBarHeight = 0;
    if (auto *editor = qobject_cast<EditorView *>(m_editor.data())) {
        if (FindBar *bar = editor->findBar()) {
            least.setWidth(std::max(least.width(), bar->minimumSizeHint().width()));
            findBarHeight = bar->sizeHint().height();
        }
    }
    const QSize overlay = m_overlay ? m_overlay->sizeHint().expandedTo(QSize(0, 0)) : QSize();
    least.setWidth(std::max(least.width(), overlay.width()));
    // Room for a few lines of the note between the find bar and the pill.
    const int textLines = m_editor ? 3 * m_editor->fontMetrics().lineSpacing() : 0;
    least.setHeight(std::max(least.height(), findBarHeight + textLines + overlay.height() + overlayBottomSpace));
    if (least != m_detailColumn->minimumSize())
        m_detailColumn->setMinimumSize(least);
    // The content view places this view by hand: tell the window itself.
    updateGeometry();
    if (QWidget *holder = parentWidget())
        holder->updateGeometry();
}

void MainView::placeOverlay()
{
    if (!m_overlay)
        return;
    m_overlay->adjustSize();
    const QSize size = m_overlay->sizeHint().expandedTo(QSize(0, 0));
    const QRect area = m_detailColumn->rect();
    m_overlay->setGeometry((area.width() - size.width() + 1) / 2, area.height() - overlayBottomSpace - size.height(),
                           size.width(), size.height());
    m_overlay->setVisible(size.width() > 0 && size.height() > 0);
    m_overlay->raise();
    updateCoveredText();
}

void MainView::updateCoveredText()
{
    auto *editor = qobject_cast<EditorView *>(m_editor.data());
    if (!editor || !m_overlay)
        return;
    // The overlay floats over the text from its top (the indicator's place
    // above the pill) down; whatever of the text's viewport lies below that
    // line is hidden, be it the editor's own bottom or, in a short window,
    // lines in the middle of the text.
    QWidget *viewport = editor->textView()->viewport();
    const int viewportBottom = viewport->mapTo(m_detailColumn, QPoint(0, viewport->height())).y();
    const int covered = m_overlay->isHidden() ? 0 : std::max(0, viewportBottom - m_overlay->y());
    editor->textView()->setCoveredBottom(covered);
}

bool MainView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_detailColumn && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeOverlay();
    if (watched == m_detailColumn && event->type() == QEvent::LayoutRequest)
        updateDetailMinimum();
    if (watched == m_watchedWindow && event->type() == QEvent::Close && m_notesManager
        && !QuitSafeguard::mayClose(*m_notesManager)) {
        // Text that could be neither written nor kept: the window stays.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainView::watchWindow()
{
    QWidget *top = window();
    if (top == m_watchedWindow || top == this)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
}

void MainView::flushPendingSaves()
{
    // No alert here: this runs as the application goes away, also when a
    // signal ends it. What cannot be written goes to the recovery folder,
    // or to the next place that takes it.
    if (m_notesManager)
        m_notesManager->flushAtExit();
}

void MainView::showSidebarColumn(bool visible)
{
    m_sidebarColumn->setVisible(visible);
    updateDetailMinimum();
    if (!visible)
        return;
    // A column shown for the first time starts at its ideal width.
    QList<int> sizes = m_split->sizes();
    if (sizes.size() == 2 && sizes.first() < sidebarMinimumWidth) {
        const int total = sizes.first() + sizes.last();
        m_split->setSizes({sidebarIdealWidth, std::max(0, total - sidebarIdealWidth)});
    }
}

void MainView::setColumnVisibility(ColumnVisibility visibility)
{
    if (visibility == m_columnVisibility)
        return;
    m_columnVisibility = visibility;
    showSidebarColumn(visibility == ColumnVisibility::All);
    rememberColumnVisibility();
    emit columnVisibilityChanged(visibility);
}

void MainView::restoreColumnVisibility()
{
    const bool visible = Settings::shared().boolean(SettingsKeys::sidebarVisible, SettingsDefaults::sidebarVisible);
    m_columnVisibility = visible ? ColumnVisibility::All : ColumnVisibility::DetailOnly;
    showSidebarColumn(visible);
    emit columnVisibilityChanged(m_columnVisibility);
}

void MainView::rememberColumnVisibility()
{
    Settings::shared().setBoolean(SettingsKeys::sidebarVisible, m_columnVisibility != ColumnVisibility::DetailOnly);
}

void MainView::toggleSidebar()
{
    setColumnVisibility(m_columnVisibility == ColumnVisibility::DetailOnly ? ColumnVisibility::All
                                                                           : ColumnVisibility::DetailOnly);
}

void MainView::newNote()
{
    if (!m_notesManager)
        return;
    m_notesManager->createNote();
    focusEditor();
}

void MainView::focusEditor()
{
    if (m_editor)
        m_editor->setFocus(Qt::OtherFocusReason);
}

void MainView::exportCurrentNote()
{
    if (m_notesManager && m_notesManager->currentNote())
        ExportService::exportNote(*m_notesManager->currentNote());
}

void MainView::exportAllNotes()
{
    // Every note in the model's order, whatever the sidebar shows.
    if (m_notesManager)
        ExportService::exportAllNotes(m_notesManager->notes());
}

void MainView::trashCurrentNote()
{
    if (m_notesManager && m_notesManager->currentNote())
        m_notesManager->trashNote(*m_notesManager->currentNote());
}

void MainView::showSidebarAndSearch()
{
    setColumnVisibility(ColumnVisibility::All);
    // Told 0.2 s later whatever happens meanwhile; a second request
    // schedules a second one.
    QTimer::singleShot(200, this, &MainView::focusNoteSearch);
}

void MainView::suggestContinuation()
{
    if (auto *editor = qobject_cast<EditorView *>(m_editor))
        editor->suggestContinuation();
}

void MainView::revealCurrentNote()
{
    if (!m_notesManager || !m_notesManager->currentNote())
        return;
    const QString folder = m_notesManager->storage().notesDirectory();
    DesktopOpener::revealFiles({QDir(folder).filePath(m_notesManager->currentNote()->filename)});
}
