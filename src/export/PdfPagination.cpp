#include "export/PdfPagination.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace PdfPagination {

namespace {

bool isBlank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Lays out one line of `layout` in `width` device units. Qt never ends a
// line inside the white space it starts with, and always puts the first
// glyph after it on the same line, even when that glyph runs past the
// line's end. Such a line is laid out again so narrow that the white space
// alone fills it: the blanks then make the line (hanging past its end,
// where they show nothing), and the glyph starts the next one.
void fitLine(const QString &text, QTextLine &line, double width, double unitsPerPoint)
{
    line.setLineWidth(width);
    // A hundredth of a point for the rounding of advances.
    const double tolerance = unitsPerPoint / 100.0;
    if (line.naturalTextWidth() > width + tolerance && line.textLength() > 0
        && line.textStart() < text.size() && text.at(line.textStart()).isSpace())
        line.setLineWidth(tolerance);
}

} // namespace

// Every line is placed here rather than by Qt's own pagination, which keeps
// positions as fixed-point numbers and, restarting from saved positions, can
// let a line hang across the bottom margin.
bool drawPages(QTextDocument *doc, QPdfWriter &writer, QPainter &painter)
{
    const double unitsPerPoint = writer.resolution() / 72.0;
    const double pageWidth = writer.width();
    const double pageHeight = writer.height();
    QTextOption baseOption = doc->defaultTextOption();
    baseOption.setUseDesignMetrics(true);
    baseOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    int page = 0;        // the page the next line goes on
    int begunPages = 1;  // pages the writer has started
    double y = 0;        // where the next block may start on `page`
    double spaceAfterPrevious = 0;
    // Whether a line that shows something is on `page` yet.
    bool pageShowsText = false;
    // Whether an empty line placed now would be the first thing on its
    // page. Such lines are left out: a run of empty lines that reaches the
    // end of a page is not carried over, so no page holds only empty lines.
    // The first page keeps the empty lines it starts with, unless they
    // alone would fill it.
    bool emptyLinesDropped = false;
    constexpr int leftOut = -1; // the page of a line that is not printed
    std::vector<int> linePages;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const double left = format.leftMargin() * unitsPerPoint;
        const double right = format.rightMargin() * unitsPerPoint;
        const double indent = format.textIndent() * unitsPerPoint;
        const double lineSpacing = format.lineHeightType() == QTextBlockFormat::LineDistanceHeight
            ? format.lineHeight() * unitsPerPoint
            : 0;
        // The space between two blocks is the sum of the space after the
        // one above and the space before this one.
        const double gap = spaceAfterPrevious + format.topMargin() * unitsPerPoint;
        spaceAfterPrevious = format.bottomMargin() * unitsPerPoint;

        // A right-to-left paragraph starts at the right: its lines are
        // aligned there and its first-line indent is taken on that side.
        const bool rightToLeft = block.textDirection() == Qt::RightToLeft;
        QTextOption option = baseOption;
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        const QString text = block.text();
        QTextLayout *layout = block.layout();
        layout->setTextOption(option);
        layout->setPosition(QPointF(0, 0));

        linePages.clear();
        layout->beginLayout();
        for (bool first = true;; first = false) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            const double firstIndent = first ? indent : 0;
            fitLine(text, line, std::max(1.0, pageWidth - left - right - firstIndent), unitsPerPoint);
            const double height = line.height();
            if (!std::isfinite(height) || height <= 0 || height > pageHeight || !std::isfinite(line.naturalTextWidth())) {
                layout->endLayout();
                return false; // a font that cannot be used, or a line taller than the page
            }
            const bool blank = isBlank(text.mid(line.textStart(), line.textLength()));
            double top = first && y > 0 ? y + gap : y;
            if (blank && (emptyLinesDropped || top + height > pageHeight)) {
                if (!emptyLinesDropped) {
                    // The run reaches the end of the page: the next page
                    // starts with the next line that shows something. A first
                    // page with nothing but empty lines is started afresh.
                    if (pageShowsText)
                        ++page;
                    y = 0;
                    pageShowsText = false;
                    emptyLinesDropped = true;
                }
                line.setPosition(QPointF(0, 0));
                linePages.push_back(leftOut);
                continue;
            }
            if (top + height > pageHeight) {
                ++page;
                top = 0;
            }
            line.setPosition(QPointF(rightToLeft ? left : left + firstIndent, top));
            linePages.push_back(page);
            y = top + height + lineSpacing;
            if (!blank) {
                pageShowsText = true;
                emptyLinesDropped = false;
            }
        }
        layout->endLayout();

        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (linePages[size_t(i)] == leftOut)
                continue;
            if (linePages[size_t(i)] >= begunPages) {
                if (isBlank(text.mid(line.textStart(), line.textLength())))
                    continue; // nothing to show: no page is begun for it
                for (; begunPages <= linePages[size_t(i)]; ++begunPages)
                    if (!writer.newPage())
                        return false;
            }
            line.draw(&painter, QPointF(0, 0));
        }
        // Drawn: the lines are not needed any more.
        layout->clearLayout();
    }
    return true;
}

} // namespace PdfPagination
