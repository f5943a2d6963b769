#include "app/shell/VellomarApp.h"
#include "platform/Compositor.h"
#include "platform/widgets/DesktopDialogs.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "platform/widgets/SystemDesktop.h"
#include "platform/widgets/X11Compositor.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vellomar"));
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    QApplication::setApplicationVersion(QStringLiteral(VELLOMAR_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.vellomar.app"));

    // One instance per user: a second launch brings the first forward and
    // ends before it looks at the notes folder.
    SingleInstance instance;
    if (!instance.isPrimary())
        return instance.activatePrimary() ? 0 : 1;

    DesktopDialogs dialogs;
    Dialogs::setCurrent(&dialogs);
    SystemDesktop desktop;
    Desktop::setCurrent(&desktop);
    X11Compositor compositor;
    Compositor::setCurrent(&compositor);

    // A session that ends (SIGTERM) quits through the normal path, which
    // writes every pending edit.
    TerminationSignals termination;

    VellomarApp app;
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, &VellomarApp::bringMainWindowForward);
    const int code = app.run();
    // Settings written on the way out (the window's frame) reach the disk.
    Settings::shared().sync();
    Dialogs::setCurrent(nullptr);
    Desktop::setCurrent(nullptr);
    Compositor::setCurrent(nullptr);
    return code;
}
