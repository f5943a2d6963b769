#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The small symbols of the sidebar, footer and typeface picker, drawn here
// so they look the same with or without an icon theme: "magnifyingglass",
// "xmark.circle.fill", "arrow.up.arrow.down", "checkmark", "folder",
// "square.and.arrow.up", "trash". An unknown name gives an empty icon.
class Symbols
{
public:
    static QIcon icon(const QString &name, const QColor &color, int size = 16);
};
