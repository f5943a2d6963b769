#pragma once

#include <QColor>
#include <QPalette>

// The editor's colour roles, taken from the active palette (light or dark
// scheme as "appearanceMode" selects): the label colour and its secondary
// and tertiary tones, the accent colour, and the ghost-text colour.
struct EditorColors {
    QColor label;
    QColor secondary;
    QColor tertiary;
    QColor accent;
    bool dark = false;

    static EditorColors from(const QPalette &palette);
    // Black at 0.45 on a light scheme, white at 0.58 on a dark one.
    static QColor ghostColor(bool dark);
    static bool isDark(const QPalette &palette);
    // The light scheme's link colour; also the colour of links on a printed
    // page, which is white whatever the app's appearance.
    static QColor lightLink();
};
