#include "export/EditorColors.h"

namespace {

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}

} // namespace

bool EditorColors::isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

EditorColors EditorColors::from(const QPalette &palette)
{
    EditorColors c;
    c.dark = isDark(palette);
    c.label = palette.color(QPalette::Text);
    // The secondary and tertiary label tones: the label colour at half and
    // at a quarter of its strength.
    c.secondary = withAlpha(c.label, 0.5);
    c.tertiary = withAlpha(c.label, 0.26);
    c.accent = palette.color(QPalette::Highlight);
    return c;
}

QColor EditorColors::ghostColor(bool dark)
{
    return dark ? QColor::fromRgbF(1, 1, 1, 0.58f) : QColor::fromRgbF(0, 0, 0, 0.45f);
}

QColor EditorColors::lightLink()
{
    return QColor(0x0a, 0x64, 0xd8);
}
