#pragma once

#include <QString>

#include <memory>

class QTextDocument;

// Markdown text styled for export: every line with its markers removed,
// black, heading fonts and spacing, list indent and "•" bullets, bold,
// italic, strikethrough and clickable links. Each line ends with a line
// feed. Sizes are points.
namespace ExportRenderer {

std::unique_ptr<QTextDocument> render(const QString &text, const QString &fontName, double fontSize);

} // namespace ExportRenderer
