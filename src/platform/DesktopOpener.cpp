/*
 * Turns the later yes-or-no answer from Desktop::current() into a warning alert when opening
 * failed. The alert gives the address or the paths as text, so the user can use them by hand.
 */
#include "platform/DesktopOpener.h"

#include "platform/Desktop.h"
#include "platform/Dialogs.h"

namespace {
void tell(const QString &message, const QString &explanation, const QStringList &lines)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.message = message;
    // The explanation, a blank line, then one address or path per line.
    alert.informativeText = explanation + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    Dialogs::current().alert(alert);
}
} // namespace

void DesktopOpener::openUrl(const QUrl &url)
{
    // The lambda keeps its own copy of url, because the answer may arrive after this call has
    // returned.
    Desktop::current().openUrl(url, [url](bool opened) {
        if (opened)
            return;
        // For a mailto URL the alert shows url.path(), which is the recipient without the scheme.
        if (url.scheme() == QLatin1String("mailto")) {
            tell(QStringLiteral("Vellomar couldn't open your mail program"),
                 QStringLiteral("No mail program is set up on this desktop. You can write to this address yourself:"),
                 {url.path()});
        } else {
            tell(QStringLiteral("Vellomar couldn't open this address"),
                 QStringLiteral("No program on this desktop opens it. You can copy the address into your browser:"),
                 {url.toDisplayString()});
        }
    });
}

void DesktopOpener::revealFiles(const QStringList &paths)
{
    // With no paths there is nothing to show, so the desktop is not asked and no alert can appear.
    if (paths.isEmpty())
        return;
    Desktop::current().revealFiles(paths, [paths](bool opened) {
        if (!opened)
            tell(QStringLiteral("Vellomar couldn't open the folder"),
                 QStringLiteral("No file manager is set up on this desktop. You can find it here:"), paths);
    });
}
