/*
 * Reads the widget's style state: a ring needs both focus and a keyboard-driven focus change.
 */
#include "app/settings/KeyboardFocus.h"

#include <QStyleOption>
#include <QWidget>

bool KeyboardFocus::showsRing(const QWidget *widget)
{
    QStyleOption option;
    option.initFrom(widget);
    return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
}
