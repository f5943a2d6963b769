#include "platform/Dialogs.h"

#include <QDebug>

namespace {
class NoDialogs final : public Dialogs
{
public:
    int alert(const AlertRequest &request) override
    {
        qWarning("No dialogs installed; alert \"%s\" dismissed", qPrintable(request.message));
        return -1;
    }
    std::optional<QString> openPanel(const OpenPanelRequest &) override { return std::nullopt; }
    std::optional<SavePanelResult> savePanel(const SavePanelRequest &) override { return std::nullopt; }
};

Dialogs *g_current = nullptr;
} // namespace

Dialogs::~Dialogs()
{
    if (g_current == this)
        g_current = nullptr;
}

Dialogs &Dialogs::current()
{
    static NoDialogs none;
    return g_current ? *g_current : none;
}

void Dialogs::setCurrent(Dialogs *dialogs)
{
    g_current = dialogs;
}
