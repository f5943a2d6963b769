/*
 * Supplies the fallback Dialogs used until an implementation is installed. It logs and dismisses
 * every alert and cancels every panel. The file also holds the rule AlertRequest uses to choose
 * its Escape button.
 */
#include "platform/Dialogs.h"

#include "platform/Installed.h"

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

} // namespace

Dialogs::~Dialogs()
{
    Installed<Dialogs>::forget(this);
}

Dialogs &Dialogs::current()
{
    static NoDialogs none;
    return Installed<Dialogs>::current(none);
}

void Dialogs::setCurrent(Dialogs *dialogs)
{
    Installed<Dialogs>::install(dialogs);
}

int AlertRequest::escapeButton() const
{
    const int count = buttons.isEmpty() ? 1 : int(buttons.size()); // no buttons: one "OK"
    if (cancelButton >= 0 && cancelButton < count)
        return cancelButton;
    if (count == 1)
        return 0;
    // Walks back from the last button and stops before index 0, the default button. For example,
    // three buttons with destructiveButton 2 give 1, while two buttons with destructiveButton 1
    // give -1.
    for (int i = count - 1; i > 0; --i)
        if (i != destructiveButton)
            return i;
    return -1;
}
