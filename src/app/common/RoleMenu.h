#pragma once

#include <QMenu>

class QAction;

// A menu that shows the role of its actions: an action marked destructive
// (one that throws something away, such as "Move to Trash") draws its text
// in the destructive red of the scheme, as its icon already is. Highlighted,
// it takes the highlight's text colour like every other item.
class RoleMenu : public QMenu
{
    Q_OBJECT
public:
    using QMenu::QMenu;

    static void markDestructive(QAction *action);
    static bool isDestructive(const QAction *action);
    // Red that reads on the menu's background of the scheme: deeper on a
    // light window, lighter on a dark one.
    static QColor destructiveColour(const QPalette &palette);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};
