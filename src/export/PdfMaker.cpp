#include "export/PdfMaker.h"

#include "export/ExportRenderer.h"
#include "export/PdfPagination.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace PdfMaker {

namespace {

// The page: US Letter, portrait, 72 pt margins on every side, so the text
// area is 468 × 648 pt.
constexpr double pageWidthPt = 612, pageHeightPt = 792, marginPt = 72;

// The PDF is drawn on a grid of 1/20 pt. Qt sizes fonts in whole device
// units, so a heading of 22.95 pt stays 22.95 pt instead of 23; design
// metrics keep glyph advances unrounded.
constexpr int unitsPerPoint = 20;

} // namespace

std::optional<QByteArray> pdfData(const QString &text, const QString &fontName, double fontSize)
{
    // No font can be made at a size that is not a positive number: the
    // document would print no text at all.
    if (!std::isfinite(fontSize) || fontSize <= 0)
        return std::nullopt;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return std::nullopt;
        QPdfWriter writer(&buffer);
        if (!writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                              QMarginsF(marginPt, marginPt, marginPt, marginPt), QPageLayout::Point)))
            return std::nullopt;
        writer.setResolution(72 * unitsPerPoint);
        // The painter's origin is the top-left corner of the text area.
        if (std::abs(writer.width() - (pageWidthPt - 2 * marginPt) * unitsPerPoint) > 1
            || std::abs(writer.height() - (pageHeightPt - 2 * marginPt) * unitsPerPoint) > 1)
            return std::nullopt;

        const std::unique_ptr<QTextDocument> doc = ExportRenderer::render(text, fontName, fontSize);
        // Fonts are resolved for the writer's resolution. No page size is
        // given to the document, so its own layout never runs.
        doc->documentLayout()->setPaintDevice(&writer);

        QPainter painter;
        if (!painter.begin(&writer))
            return std::nullopt;
        painter.setPen(Qt::black);
        const bool drawn = PdfPagination::drawPages(doc.get(), writer, painter);
        if (!painter.end() || !drawn)
            return std::nullopt;
    }
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace PdfMaker
