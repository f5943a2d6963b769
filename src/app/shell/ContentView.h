#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class BackdropView;
class WindowCommands;
#include "app/shell/MainView.h"
#include "app/settings/LocateFolderView.h"


// A main window's content. It reads the notes folder's state once, when it
// is made: with the folder missing it shows the missing-folder view until
// that view resolves the folder, then (or at once) the writing interface.
// The window's menu commands reach the writing interface once it shows.
// Behind both lies the window's backdrop, restyled live from
// "glassTransparency", "backdropBlur" and "liquidGlass", from the colour
// scheme and from what the desktop's compositor offers.
class ContentView : public QWidget
{
    Q_OBJECT
public:
    // `commands`: the menu commands the window's writing interface carries
    // out; none for a window without menus.
    explicit ContentView(QWidget *parent = nullptr, WindowCommands *commands = nullptr);

    // The folder that was missing when the view was made; none once resolved
    // or when it was there.
    std::optional<QString> missingFolder() const { return m_missingFolder; }
    MainView *mainView() const { return m_mainView; }
    LocateFolderView *locateFolderView() const { return m_locateView; }
    BackdropView *backdropView() const { return m_backdrop; }

    // The content's own minimum: the content is placed by hand over the
    // backdrop, so no layout passes it on to the window.
    QSize minimumSizeHint() const override;

signals:
    void mainViewShown(MainView *mainView);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A press that no view above took (bare background) moves the window.
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showMainView();
    void restyleBackdrop();

    QPointer<WindowCommands> m_commands;
    std::optional<QString> m_missingFolder;
    BackdropView *m_backdrop = nullptr;
    QPointer<QWidget> m_content;
    QPointer<MainView> m_mainView;
    QPointer<LocateFolderView> m_locateView;
};
