#pragma once

class QWidget;

// Whether a control draws its focus ring: only once the keyboard moved the
// focus there, not on the control that happens to hold the focus when its
// window opens. Shared by the self-drawn controls of the Settings window.
class KeyboardFocus
{
public:
    static bool showsRing(const QWidget *widget);
};
