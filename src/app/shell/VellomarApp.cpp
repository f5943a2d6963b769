#include "app/shell/VellomarApp.h"

#include "app/settings/AppearanceMode.h"
#include "app/update/CheckForUpdatesViewModel.h"
#include "app/shell/ContainerMigration.h"
#include "app/shell/CloseKeys.h"
#include "app/shell/ContentView.h"
#include "app/shell/MainView.h"
#include "app/settings/LocateFolderView.h"
#include "app/settings/SettingsView.h"
#include "app/shell/ShortcutsView.h"
#include "app/update/UpdaterController.h"
#include "app/shell/WindowAccessor.h"
#include "app/shell/WindowCommands.h"
#include "editor/CenteringTextView.h"
#include "export/EditorColors.h"
#include "editor/EditorView.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

// The icon compiled into the UI library; a static library's resources need
// registering by hand.
static void registerResources()
{
    Q_INIT_RESOURCE(vellomar);
}

VellomarApp::VellomarApp(QObject *parent)
    : QObject(parent)
    , m_help([this](const QString &identifier) { openWindow(identifier); })
    , m_commands(new WindowCommands(this))
{
    // One style everywhere, so the light and dark palettes look the same on
    // every desktop.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    m_systemPalette = QApplication::palette();
    registerResources();
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/vellomar/com.vellomar.app.svg")));

    // 1. The colour scheme, live for every window.
    m_appearanceModeRaw = Settings::shared().string(SettingsKeys::appearanceMode, SettingsDefaults::appearanceMode);
    applyColorScheme();
    Settings::shared().observe(SettingsKeys::appearanceMode, this, [this] {
        m_appearanceModeRaw =
            Settings::shared().string(SettingsKeys::appearanceMode, SettingsDefaults::appearanceMode);
        applyColorScheme();
    });
    // 2. Window tabbing does not exist on this desktop; nothing to turn off.
    // 3. Before anything decides the notes folder.
    migrateContainerIfNeeded();
    // 4. The updater, started at once.
    m_updaterController =
        new UpdaterController(UpdaterController::configuredFeedUrl(), QCoreApplication::applicationVersion(), this);
}

VellomarApp::~VellomarApp()
{
    delete m_mainWindow;
    delete m_shortcutsWindow;
    delete m_settingsWindow;
}

void VellomarApp::migrateContainerIfNeeded()
{
    ContainerMigration::migrateContainerIfNeeded();
}

bool VellomarApp::sendTextFinderAction(int tag)
{
    // The editor holding the focus (in its text or in its find bar) takes
    // the action through its text view; anything else ignores it.
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto *editor = qobject_cast<EditorView *>(widget)) {
            if (!editor->textView())
                return false;
            editor->textView()->performFindPanelAction(tag);
            return true;
        }
        if (widget->isWindow())
            break;
    }
    return false;
}

CheckForUpdatesViewModel *VellomarApp::checkForUpdates()
{
    if (!m_checkForUpdates)
        m_checkForUpdates = new CheckForUpdatesViewModel(m_updaterController->updater(), this);
    return m_checkForUpdates;
}

QPalette VellomarApp::lightPalette()
{
    static QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QPalette palette = fusion ? fusion->standardPalette() : QPalette(QColor(0xef, 0xef, 0xef));
    palette.setColor(QPalette::Window, QColor(0xf6, 0xf5, 0xf3));
    palette.setColor(QPalette::Base, QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::WindowText, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::PlaceholderText, QColor(0x86, 0x86, 0x8b));
    // The accent: selections, the caret and links take it.
    palette.setColor(QPalette::Highlight, QColor(0x1f, 0x6f, 0xe0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, EditorColors::lightLink());
    // setColor without a group sets the disabled group too: give disabled
    // controls their own, fainter text so they do not look enabled.
    palette.setColor(QPalette::ButtonText, QColor(0x1d, 0x1d, 0x1f));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0xa0, 0xa0, 0xa5));
    // A disabled slider or selection loses the accent.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xc4, 0xc4, 0xc8));
    return palette;
}

QPalette VellomarApp::darkPalette()
{
    const QColor window(0x1f, 0x1f, 0x21);
    const QColor base(0x26, 0x26, 0x28);
    const QColor text(0xe8, 0xe8, 0xea);
    const QColor secondary(0x98, 0x98, 0x9d);
    const QColor button(0x32, 0x32, 0x35);
    QPalette palette(text, button, button.lighter(130), window.darker(130), window.darker(110), text, text, base,
                     window);
    palette.setColor(QPalette::AlternateBase, QColor(0x2c, 0x2c, 0x2e));
    palette.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x7d, 0xf0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6c, 0xb0, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xb4, 0x8c, 0xff));
    palette.setColor(QPalette::BrightText, Qt::white);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x6e, 0x6e, 0x73));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x4a, 0x4e));
    return palette;
}

void VellomarApp::applyColorScheme()
{
    switch (AppearanceMode::colorScheme(m_appearanceModeRaw)) {
    case AppearanceMode::ColorScheme::None:
        QApplication::setPalette(m_systemPalette);
        break;
    case AppearanceMode::ColorScheme::Light:
        QApplication::setPalette(lightPalette());
        break;
    case AppearanceMode::ColorScheme::Dark:
        QApplication::setPalette(darkPalette());
        break;
    }
}

QMainWindow *VellomarApp::mainWindow()
{
    if (m_mainWindow)
        return m_mainWindow;
    checkForUpdates(); // the update-check model exists once the windows are built
    auto *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(QStringLiteral("Vellomar"));
    auto *content = new ContentView(window, m_commands);
    window->setCentralWidget(content);
    installMenus(window->menuBar());
    // The frame the user left the window with, as the desktop's own window
    // restoration would give it. Without one, a new window opens large and
    // the first-launch sizing of the window set-up brings it to 860 × 940.
    const QByteArray frame =
        QByteArray::fromBase64(Settings::shared().string(mainWindowFrameKey()).toLatin1());
    if (!frame.isEmpty() && window->restoreGeometry(frame)) {
        // restored
    } else if (QScreen *screen = QApplication::primaryScreen()) {
        const QSize available = screen->availableGeometry().size();
        window->resize(available.width() * 85 / 100, available.height() * 85 / 100);
    } else {
        window->resize(WindowAccessor::firstLaunchSize);
    }
    window->installEventFilter(this);
    m_mainWindow = window;
    // A session that ends quits without closing the window: its frame is
    // kept all the same.
    connect(qApp, &QCoreApplication::aboutToQuit, window, [window] {
        if (window->isVisible())
            Settings::shared().setString(mainWindowFrameKey(), QString::fromLatin1(window->saveGeometry().toBase64()));
    });
    return window;
}

QString VellomarApp::mainWindowFrameKey()
{
    return QStringLiteral("mainWindowFrame");
}

bool VellomarApp::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: while the window is being destroyed its pointer must
    // not be looked at as a main window any more.
    if (event->type() == QEvent::Close && watched == m_mainWindow)
        Settings::shared().setString(mainWindowFrameKey(),
                                     QString::fromLatin1(m_mainWindow->saveGeometry().toBase64()));
    return QObject::eventFilter(watched, event);
}

int VellomarApp::run()
{
    QMainWindow *window = mainWindow();
    // Shown one turn later, after the window set-up scheduled by the content
    // view has run, so the window appears already sized and translucent.
    QTimer::singleShot(0, window, [window] { window->show(); });
    return QApplication::exec();
}

void VellomarApp::bringMainWindowForward()
{
    QMainWindow *window = mainWindow();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void VellomarApp::openWindow(const QString &identifier)
{
    QWidget *window = nullptr;
    if (identifier == QLatin1String("shortcuts")) {
        if (!m_shortcutsWindow) {
            auto *shortcuts = new ShortcutsView;
            shortcuts->setWindowFlag(Qt::Window);
            shortcuts->setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
            CloseKeys::install(shortcuts);
            m_shortcutsWindow = shortcuts;
        }
        window = m_shortcutsWindow;
    } else if (identifier == QLatin1String("settings")) {
        if (!m_settingsWindow) {
            auto *settings = new QWidget;
            settings->setWindowTitle(QStringLiteral("Settings"));
            auto *layout = new QVBoxLayout(settings);
            layout->setContentsMargins(0, 0, 0, 0);
            // Exactly as large as its form, wrapped captions at their full
            // height included, at any screen scale: a window sized by the
            // platform's default would be held to two thirds of a small
            // screen and cut the form's texts.
            layout->setSizeConstraint(QLayout::SetFixedSize);
            layout->addWidget(makeSettingsContent());
            CloseKeys::install(settings);
            m_settingsWindow = settings;
        }
        window = m_settingsWindow;
    }
    if (!window)
        return;
    // Closing the main window ends the application, as usual on this
    // desktop; these helper windows do not keep it running on their own.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget *VellomarApp::makeSettingsContent()
{
    auto *settings = new SettingsView;
    settings->setObjectName(QStringLiteral("settingsContent"));
    return settings;
}

void VellomarApp::showAbout()
{
    AlertRequest about;
    about.style = AlertRequest::Style::Informational;
    about.applicationIcon = true;
    about.message = QStringLiteral("Vellomar");
    about.informativeText = QStringLiteral("Version %1").arg(QCoreApplication::applicationVersion());
    about.buttons = {QStringLiteral("OK")};
    Dialogs::current().alert(about);
}

void VellomarApp::installMenus(QMenuBar *menuBar)
{
    auto finder = [](QMenu *menu, const QString &title, const QKeySequence &keys, int tag) {
        QAction *action = menu->addAction(title);
        action->setShortcut(keys);
        action->setData(tag);
        QObject::connect(action, &QAction::triggered, action, [tag] { sendTextFinderAction(tag); });
        return action;
    };
    auto standardEdit = [](QMenu *menu, const QString &title, QKeySequence::StandardKey key, const char *slot) {
        QAction *action = menu->addAction(title);
        action->setShortcut(key);
        QObject::connect(action, &QAction::triggered, action, [slot] {
            if (QWidget *focus = QApplication::focusWidget())
                QMetaObject::invokeMethod(focus, slot);
        });
        return action;
    };

    // The application's own menu comes first.
    QMenu *appMenu = menuBar->addMenu(QStringLiteral("Vellomar"));
    appMenu->setObjectName(QStringLiteral("applicationMenu"));
    connect(appMenu->addAction(QStringLiteral("About Vellomar")), &QAction::triggered, this, &VellomarApp::showAbout);
    QAction *checkAction = appMenu->addAction(QStringLiteral("Check for Updates…"));
    checkAction->setObjectName(QStringLiteral("checkForUpdates"));
    CheckForUpdatesViewModel *model = checkForUpdates();
    checkAction->setEnabled(model->canCheckForUpdates());
    connect(model, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, checkAction, &QAction::setEnabled);
    connect(checkAction, &QAction::triggered, this, [this] { m_updaterController->checkForUpdates(); });
    appMenu->addSeparator();
    QAction *settingsAction = appMenu->addAction(QStringLiteral("Settings…"));
    settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settingsAction, &QAction::triggered, this, [this] { openWindow(QStringLiteral("settings")); });
    appMenu->addSeparator();
    QAction *quitAction = appMenu->addAction(QStringLiteral("Quit Vellomar"));
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction->setMenuRole(QAction::QuitRole);
    // Closing every window first lets each main window save what is
    // pending. A main window that stays open (text it could neither write
    // nor keep, and the user chose to stay) cancels the quit.
    connect(quitAction, &QAction::triggered, this, [this] {
        QApplication::closeAllWindows();
        if (m_mainWindow && m_mainWindow->isVisible())
            return;
        QApplication::quit();
    });

    QMenu *fileMenu = menuBar->addMenu(QStringLiteral("File"));
    fileMenu->addAction(m_commands->newNote());
    fileMenu->addSeparator();
    fileMenu->addAction(m_commands->exportNote());
    fileMenu->addAction(m_commands->exportAllNotes());
    fileMenu->addSeparator();
    fileMenu->addAction(m_commands->revealNote());
    fileMenu->addSeparator();
    fileMenu->addAction(m_commands->trashNote());

    QMenu *editMenu = menuBar->addMenu(QStringLiteral("Edit"));
    standardEdit(editMenu, QStringLiteral("Undo"), QKeySequence::Undo, "undo");
    standardEdit(editMenu, QStringLiteral("Redo"), QKeySequence::Redo, "redo");
    editMenu->addSeparator();
    standardEdit(editMenu, QStringLiteral("Cut"), QKeySequence::Cut, "cut");
    standardEdit(editMenu, QStringLiteral("Copy"), QKeySequence::Copy, "copy");
    standardEdit(editMenu, QStringLiteral("Paste"), QKeySequence::Paste, "paste");
    standardEdit(editMenu, QStringLiteral("Select All"), QKeySequence::SelectAll, "selectAll");
    editMenu->addSeparator();
    QMenu *findMenu = editMenu->addMenu(QStringLiteral("Find"));
    finder(findMenu, QStringLiteral("Find…"), QKeySequence(Qt::CTRL | Qt::Key_F), 1);
    finder(findMenu, QStringLiteral("Find and Replace…"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), 12);
    finder(findMenu, QStringLiteral("Find Next"), QKeySequence(Qt::CTRL | Qt::Key_G), 2);
    finder(findMenu, QStringLiteral("Find Previous"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), 3);
    finder(findMenu, QStringLiteral("Use Selection for Find"), QKeySequence(Qt::CTRL | Qt::Key_E), 7);
    editMenu->addSeparator();
    editMenu->addAction(m_commands->suggestContinuation());

    QMenu *viewMenu = menuBar->addMenu(QStringLiteral("View"));
    viewMenu->addAction(m_commands->toggleSidebar());
    viewMenu->addAction(m_commands->showSidebarAndSearch());

    QMenu *helpMenu = menuBar->addMenu(QStringLiteral("Help"));
    connect(helpMenu->addAction(QStringLiteral("Vellomar Website")), &QAction::triggered, this,
            [this] { m_help.openWebsite(); });
    connect(helpMenu->addAction(QStringLiteral("What’s New")), &QAction::triggered, this,
            [this] { m_help.openWhatsNew(); });
    connect(helpMenu->addAction(QStringLiteral("Keyboard Shortcuts")), &QAction::triggered, this,
            [this] { m_help.showKeyboardShortcuts(); });
    helpMenu->addSeparator();
    connect(helpMenu->addAction(QStringLiteral("Send Feedback…")), &QAction::triggered, this,
            [this] { m_help.sendFeedback(); });
}
