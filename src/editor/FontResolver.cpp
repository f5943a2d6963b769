/*
 * Maps a typeface setting to a font of the given point size and a weight of Normal or Bold. Three
 * fixed names pick the desktop's serif, general or fixed font, an installed family is used as
 * named, and any other name falls back to the general font.
 */
#include "editor/FontResolver.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace {

QFont sized(QFont font, double size, bool bold)
{
    font.setPointSizeF(size);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace

QFont resolveFont(const QString &name, double size, bool bold)
{
    if (name == u"New York") {
        // The desktop's serif family: fontconfig resolves the generic
        // "serif" alias; the style hint covers setups without it.
        QFont serif(QStringLiteral("serif"));
        serif.setStyleHint(QFont::Serif);
        return sized(serif, size, bold);
    }
    if (name == u"SF Pro")
        return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size, bold);
    if (name == u"SF Mono")
        return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, bold);
    if (QFontDatabase::families().contains(name))
        return sized(QFont(name), size, bold);
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size, bold);
}
