#pragma once

#include "platform/Desktop.h"

// The desktop session: reveals files through the file manager's
// org.freedesktop.FileManager1 D-Bus interface when one answers, else opens
// the folder that holds them.
class SystemDesktop : public Desktop
{
public:
    using Desktop::Desktop;

    void revealFiles(const QStringList &paths, Opened opened) override;
};
