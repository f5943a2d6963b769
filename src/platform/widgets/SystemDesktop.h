#pragma once

#include "platform/Desktop.h"

// The desktop session: reveals files through the file manager's
// org.freedesktop.FileManager1 D-Bus interface when one answers.
class SystemDesktop : public Desktop
{
public:
    bool revealFiles(const QStringList &paths) override;
};
