#include "app/common/RoleMenu.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace {
const char *const destructiveProperty = "vellomarDestructive";
}

void RoleMenu::markDestructive(QAction *action)
{
    action->setProperty(destructiveProperty, true);
}

bool RoleMenu::isDestructive(const QAction *action)
{
    return action && action->property(destructiveProperty).toBool();
}

QColor RoleMenu::destructiveColour(const QPalette &palette)
{
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    return dark ? QColor(0xff, 0x6b, 0x61) : QColor(0xd7, 0x3a, 0x33);
}

void RoleMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    if (!isDestructive(action) || !action->isEnabled())
        return;
    // The roles a style may draw an item's text with; the disabled group
    // keeps its own grey, and the highlighted text its own colour.
    const QColor red = destructiveColour(option->palette);
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            option->palette.setColor(group, role, red);
}
