#pragma once

#include "app/shell/HelpCommands.h"

#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>

class CheckForUpdatesViewModel;
class QAction;
#include <QMainWindow>
class QMenuBar;
#include <QWidget>
class UpdaterController;
class WindowCommands;

// The application: its start-up steps, its windows (the main window, the
// single "Keyboard Shortcuts" window and the Settings window), the menus and
// the colour scheme every window takes from "appearanceMode".
//
// Start-up, in order: read "appearanceMode"; run the one-time container
// migration (before anything asks the storage service for the notes
// folder); create the updater controller with its updater started. The
// update-check model is made when the windows are first built.
class VellomarApp : public QObject
{
    Q_OBJECT
public:
    // Needs a QApplication. Runs the start-up steps.
    explicit VellomarApp(QObject *parent = nullptr);
    ~VellomarApp() override;

    // Builds the windows, shows the main window and runs the event loop;
    // returns the loop's exit code.
    int run();
    // Builds the main window (once) without showing it.
    QMainWindow *mainWindow();
    // Shows the main window, no longer minimized, in front and active (a
    // later launch of the application asked for it).
    void bringMainWindowForward();

    static void migrateContainerIfNeeded();
    // Sends a find action (1 show find, 12 show replace, 2 next, 3 previous,
    // 7 use selection) to the editor that holds the focus; does nothing (and
    // returns false) when no editor does.
    static bool sendTextFinderAction(int tag);

    // Opens or brings forward the window with this identifier:
    // "shortcuts" or "settings".
    void openWindow(const QString &identifier);
    QWidget *shortcutsWindow() const { return m_shortcutsWindow; }
    QWidget *settingsWindow() const { return m_settingsWindow; }

    // Adds the application's menus to a window's menu bar. The commands
    // that act on a main window are the same actions in every menu bar, and
    // reach every main window the application made.
    void installMenus(QMenuBar *menuBar);

    // Where the main window's frame is kept between launches.
    static QString mainWindowFrameKey();

    UpdaterController &updaterController() { return *m_updaterController; }
    CheckForUpdatesViewModel *checkForUpdates();
    const HelpCommands &helpCommands() const { return m_help; }

    // The stored "appearanceMode" as the whole application's palette.
    void applyColorScheme();
    static QPalette lightPalette();
    static QPalette darkPalette();
    QPalette systemPalette() const { return m_systemPalette; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeSettingsContent();
    void showAbout();

    QString m_appearanceModeRaw;
    QPalette m_systemPalette;
    UpdaterController *m_updaterController = nullptr;
    CheckForUpdatesViewModel *m_checkForUpdates = nullptr;
    HelpCommands m_help;
    WindowCommands *m_commands = nullptr;
    QPointer<QMainWindow> m_mainWindow;
    QPointer<QWidget> m_shortcutsWindow;
    QPointer<QWidget> m_settingsWindow;
};
