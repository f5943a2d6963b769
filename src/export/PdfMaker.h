#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A note's Markdown text as PDF: styled by ExportRenderer, on US Letter
// pages with 72 pt margins, the lines placed by PdfPagination.
namespace PdfMaker {

// None when the document could not be produced (a size that is not a
// positive number, a font that cannot be used, a failed write).
std::optional<QByteArray> pdfData(const QString &text, const QString &fontName, double fontSize);

} // namespace PdfMaker
