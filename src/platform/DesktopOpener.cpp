#include "platform/DesktopOpener.h"

#include "platform/Desktop.h"
#include "platform/Dialogs.h"

namespace {
void tell(const QString &message, const QString &explanation, const QStringList &lines)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.message = message;
    alert.informativeText = explanation + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    Dialogs::current().alert(alert);
}
} // namespace

bool DesktopOpener::openUrl(const QUrl &url)
{
    if (Desktop::current().openUrl(url))
        return true;
    if (url.scheme() == QLatin1String("mailto")) {
        tell(QStringLiteral("Vellomar couldn't open your mail program"),
             QStringLiteral("No mail program is set up on this desktop. You can write to this address yourself:"),
             {url.path()});
    } else {
        tell(QStringLiteral("Vellomar couldn't open this address"),
             QStringLiteral("No program on this desktop opens it. You can copy the address into your browser:"),
             {url.toDisplayString()});
    }
    return false;
}

bool DesktopOpener::revealFiles(const QStringList &paths)
{
    if (paths.isEmpty() || Desktop::current().revealFiles(paths))
        return true;
    tell(QStringLiteral("Vellomar couldn't open the folder"),
         QStringLiteral("No file manager is set up on this desktop. You can find it here:"), paths);
    return false;
}
