#pragma once

#include <QFont>
#include <QString>

// What a font size stands for. On screen a size counts one logical pixel a
// point, so text keeps its size at any DPI, and the editor gives its sizes as
// logical pixels; the PDF's page is measured in real points (1/72 inch).
enum class FontUnit { Points, LogicalPixels };

// Turns the typeface setting into a font for the editor and the export.
// Names are compared exactly: "New York" is the desktop's serif family,
// "SF Pro" its general (sans-serif) font, "SF Mono" its fixed font; any other
// name is that family when installed, else the general font. Bold as asked.
QFont resolveFont(const QString &name, double size, bool bold, FontUnit unit = FontUnit::Points);

// A heading's size as a multiple of the body text's: 1.6, 1.35 and 1.15 for
// levels 1, 2 and 3, in the editor and on the page alike.
double headingScale(int level);

// The logical DPI at which fonts are sized on screen (that of the primary
// screen, which Qt uses for text laid out without a paint device).
double screenFontDpi();

// The font at `pixels` logical pixels on a screen of `dpi`, fractions
// kept (a whole-pixel size would round 27.2 to 27).
QFont withLogicalPixelSize(QFont font, double pixels, double dpi = screenFontDpi());

// The font's size in logical pixels on a screen of `dpi`.
double logicalPixelSize(const QFont &font, double dpi = screenFontDpi());
