#include "app/shell/VellomarApp.h"
#include "platform/widgets/DesktopDialogs.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "platform/widgets/SystemDesktop.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vellomar"));
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    QApplication::setApplicationVersion(QStringLiteral(VELLOMAR_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.vellomar.app"));

    DesktopDialogs dialogs;
    Dialogs::setCurrent(&dialogs);
    SystemDesktop desktop;
    Desktop::setCurrent(&desktop);

    // A session that ends (SIGTERM) quits through the normal path, which
    // writes every pending edit.
    TerminationSignals termination;

    VellomarApp app;
    const int code = app.run();
    // Settings written on the way out (the window's frame) reach the disk.
    Settings::shared().sync();
    Dialogs::setCurrent(nullptr);
    Desktop::setCurrent(nullptr);
    return code;
}
