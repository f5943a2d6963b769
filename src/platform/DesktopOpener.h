#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Opens addresses and shows files through Desktop::current(). When nothing
// on this desktop can (no browser, mail program or file manager), it says
// so in an alert that gives the address or the path as plain text, so the
// user can open it by hand. The desktop's answer comes later, so the alert
// does too; neither call waits for it.
class DesktopOpener
{
public:
    // A web address, or a "mailto" address (the alert then gives the
    // recipient).
    static void openUrl(const QUrl &url);
    // Shows the files (or folders) selected in the file manager, or opens
    // the folder that holds them.
    static void revealFiles(const QStringList &paths);
};
