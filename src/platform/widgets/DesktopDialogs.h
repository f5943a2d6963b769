#pragma once

#include "platform/Dialogs.h"

// Dialogs shown with QMessageBox and QFileDialog, parented to the active
// window.
class DesktopDialogs : public Dialogs
{
public:
    int alert(const AlertRequest &request) override;
    std::optional<QString> openPanel(const OpenPanelRequest &request) override;
    std::optional<SavePanelResult> savePanel(const SavePanelRequest &request) override;
};
