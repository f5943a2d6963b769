#include "export/FontResolver.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <cmath>

namespace {

QFont sized(QFont font, double size, bool bold, FontUnit unit)
{
    if (unit == FontUnit::LogicalPixels)
        font = withLogicalPixelSize(font, size);
    else
        font.setPointSizeF(size);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// Whether a family of exactly this name is installed. A family that several
// foundries provide is listed only as "Family [Foundry]", once per foundry;
// its plain name selects it all the same.
bool isInstalledFamily(const QString &name)
{
    const QString withFoundry = name + QStringLiteral(" [");
    for (const QString &family : QFontDatabase::families()) {
        if (family == name || (family.startsWith(withFoundry) && family.endsWith(QLatin1Char(']'))))
            return true;
    }
    return false;
}

} // namespace

double screenFontDpi()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return std::round(screen->logicalDotsPerInchY());
    return 96;
}

QFont withLogicalPixelSize(QFont font, double pixels, double dpi)
{
    // A point size that comes to `pixels` at this DPI: QFont's pixel
    // sizes are whole numbers only.
    font.setPointSizeF(pixels * 72.0 / dpi);
    return font;
}

double logicalPixelSize(const QFont &font, double dpi)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * dpi / 72.0;
}

double headingScale(int level)
{
    return level == 1 ? 1.6 : level == 2 ? 1.35 : 1.15;
}

QFont resolveFont(const QString &name, double size, bool bold, FontUnit unit)
{
    if (name == u"New York") {
        // The desktop's serif family: fontconfig resolves the generic
        // "serif" alias; the style hint covers setups without it.
        QFont serif(QStringLiteral("serif"));
        serif.setStyleHint(QFont::Serif);
        return sized(serif, size, bold, unit);
    }
    if (name == u"SF Pro")
        return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size, bold, unit);
    if (name == u"SF Mono")
        return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, bold, unit);
    if (isInstalledFamily(name))
        return sized(QFont(name), size, bold, unit);
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size, bold, unit);
}
