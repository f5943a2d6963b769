/*
 * Hosts a main window's content over a BackdropView that fills it. The notes folder's state is
 * read once at construction: if the folder is missing, a LocateFolderView covers the window until
 * it emits resolved, and then showMainView swaps in the MainView and connects the window's menu
 * actions to it. restyleBackdrop rebuilds the BackdropStyle from three settings, the compositor's
 * blur, the window's translucency attribute and the palette. It runs again on any of those
 * settings changing, on Compositor::changed, on WindowAccessor::configured and on palette changes.
 * With no layout, resizeEvent places both children by hand.
 */
#include "app/shell/ContentView.h"

#include "app/shell/BackdropView.h"
#include "app/shell/MainView.h"
#include "app/shell/ReadableTint.h"
#include "app/shell/WindowAccessor.h"
#include "app/shell/WindowCommands.h"
#include "notes/storage/FileStorageService.h"
#include "app/settings/LocateFolderView.h"
#include "platform/Compositor.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QAction>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWindow>

ContentView::ContentView(QWidget *parent, WindowCommands *commands) : QWidget(parent), m_commands(commands)
{
    setObjectName(QStringLiteral("contentView"));
    // Read only here, so a folder that goes missing later does not bring the locate view back.
    const FileStorageService::FolderState state = FileStorageService::shared().folderState();
    if (state.isMissing())
        m_missingFolder = state.path;

    m_backdrop = new BackdropView(this);
    // Styled now, before any window is known; the WindowAccessor's configured signal restyles
    // again once the hosting window exists.
    restyleBackdrop();
    Settings &settings = Settings::shared();
    for (const QString &key : {SettingsKeys::glassTransparency, SettingsKeys::backdropBlur, SettingsKeys::liquidGlass})
        settings.observe(key, this, [this] { restyleBackdrop(); });
    // A compositor or its blur that stops makes the window opaque at once;
    // one that starts is taken up as soon as it blurs.
    connect(&Compositor::current(), &Compositor::changed, this, &ContentView::restyleBackdrop);

    if (m_missingFolder) {
        auto *locate = new LocateFolderView(*m_missingFolder, FileStorageService::shared(), this);
        // Clearing the folder first makes missingFolder() report none by the time mainViewShown is
        // emitted.
        connect(locate, &LocateFolderView::resolved, this, [this] {
            m_missingFolder.reset();
            showMainView();
        });
        m_locateView = locate;
        // Pointing m_content at the locate view lets resizeEvent and minimumSizeHint follow it
        // until it is replaced.
        m_content = locate;
    } else {
        showMainView();
    }

    // Sets up the hosting window one turn later, once this view is in it;
    // whether it can show translucency is known from then on.
    auto *accessor = new WindowAccessor(this);
    connect(accessor, &WindowAccessor::configured, this, &ContentView::restyleBackdrop);
}

void ContentView::showMainView()
{
    // A second call, for instance from a second resolved signal, does nothing.
    if (m_mainView)
        return;
    // Deferred, because this can run inside the locate view's own resolved handler.
    if (m_locateView)
        m_locateView->deleteLater();
    m_locateView = nullptr;
    m_mainView = new MainView(this);
    // Without WindowCommands no actions are connected, and the view still shows.
    if (m_commands) {
        MainView *view = m_mainView;
        const WindowCommands &c = *m_commands;
        connect(c.toggleSidebar(), &QAction::triggered, view, &MainView::toggleSidebar);
        connect(c.newNote(), &QAction::triggered, view, &MainView::newNote);
        connect(c.exportNote(), &QAction::triggered, view, &MainView::exportCurrentNote);
        connect(c.exportAllNotes(), &QAction::triggered, view, &MainView::exportAllNotes);
        connect(c.revealNote(), &QAction::triggered, view, &MainView::revealCurrentNote);
        connect(c.trashNote(), &QAction::triggered, view, &MainView::trashCurrentNote);
        connect(c.showSidebarAndSearch(), &QAction::triggered, view, &MainView::showSidebarAndSearch);
        connect(c.suggestContinuation(), &QAction::triggered, view, &MainView::suggestContinuation);
    }
    m_content = m_mainView;
    // Placed by hand, since no layout manages it; updateGeometry makes the window ask for the new
    // minimumSizeHint.
    m_content->setGeometry(rect());
    m_mainView->show();
    updateGeometry();
    emit mainViewShown(m_mainView);
}

void ContentView::restyleBackdrop()
{
    Settings &settings = Settings::shared();
    // Translucent only where the desktop blurs what shows through, and
    // only in a window made with an alpha channel (it cannot get one later).
    const bool liquidGlass = settings.boolean(SettingsKeys::liquidGlass, SettingsDefaults::liquidGlass);
    // Both conditions are needed: a blurring compositor is no help to a window created without an
    // alpha channel.
    const bool desktopBlurs =
        Compositor::current().blursBehindWindows() && window()->testAttribute(Qt::WA_TranslucentBackground);
    // The readable-tint floor only matters when translucent; otherwise 0 is passed.
    const BackdropStyle style = BackdropStyle::make(
        settings.real(RealSettings::glassTransparency), settings.real(RealSettings::backdropBlur), liquidGlass,
        desktopBlurs, desktopBlurs ? ReadableTint::minimum(palette(), liquidGlass) : 0.0);
    // A backdropBlur of 0 leaves the BackdropView asking for no blur, since it only blurs when its
    // radius is above 0.
    m_backdrop->setBlurRadius(settings.real(RealSettings::backdropBlur));
    m_backdrop->setStyle(style);
}

QSize ContentView::minimumSizeHint() const
{
    return m_content ? m_content->minimumSizeHint() : QWidget::minimumSizeHint();
}

void ContentView::changeEvent(QEvent *event)
{
    // The readable tint depends on the scheme's colours.
    if (event->type() == QEvent::PaletteChange)
        restyleBackdrop();
    QWidget::changeEvent(event);
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Lowering keeps the backdrop beneath the content, whichever child was made or raised last.
    m_backdrop->setGeometry(rect());
    m_backdrop->lower();
    if (m_content)
        m_content->setGeometry(rect());
}

void ContentView::mousePressEvent(QMouseEvent *event)
{
    // startSystemMove returns false where the platform cannot move the window, and the press then
    // goes to the default handling.
    if (event->button() == Qt::LeftButton && window()->windowHandle()
        && window()->windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
