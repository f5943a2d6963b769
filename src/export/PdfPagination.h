#pragma once

class QPainter;
class QPdfWriter;
class QTextDocument;

// Where each line of a rendered document goes on the PDF's pages, and where
// a page breaks.
namespace PdfPagination {

// Lays out every block of `doc` in the writer's units and draws each line.
// A line whose box would reach past the bottom of the text area starts the
// next page, and so does everything after it; a page is begun only for a
// line that shows something, so a trailing empty line never makes a blank
// page. Empty lines that would be the first on a page are left out, so no
// page holds only empty lines. The painter's origin is the top-left corner of the text area. False
// when a line cannot be laid out or drawn.
bool drawPages(QTextDocument *doc, QPdfWriter &writer, QPainter &painter);

} // namespace PdfPagination
