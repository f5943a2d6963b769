#pragma once

#include <QFont>
#include <QString>

// Turns the typeface setting into a font for the editor and the export.
// Names are compared exactly: "New York" is the desktop's serif family,
// "SF Pro" its general (sans-serif) font, "SF Mono" its fixed font; any other
// name is that family when installed, else the general font. Bold as asked.
QFont resolveFont(const QString &name, double size, bool bold);
