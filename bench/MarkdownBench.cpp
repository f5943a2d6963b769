/*
 * Two benchmarks. markdownParse builds a corpus of about 1 MiB, splits it into paragraphs and
 * times MarkdownRenderer::parseParagraph over all of them (median of 7 passes). It compares that
 * with one ICU scan of the whole corpus using the bold pattern (median of 15), then finds the
 * slowest single paragraph. markdownPdf grows a generated note until PdfMaker's PDF reaches 100
 * pages. It then times pdfData, ExportRenderer::render alone, and a plain QTextDocument printed to
 * a Letter PDF. Pages are counted by searching the PDF bytes.
 */
#include "BenchRegistry.h"
#include "BenchTools.h"
#include "support/Paragraphs.h"

#include "export/ExportRenderer.h"
#include "export/FontResolver.h"
#include "markdown/MarkdownRenderer.h"
#include "export/PdfMaker.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextStream>

#include <unicode/uregex.h>

#include <limits>

namespace {

// About `bytes` of real Markdown from this machine's documentation, or the
// generated notes when none is installed.
QString markdownCorpus(qint64 bytes)
{
    QString corpus;
    qint64 size = 0;
    QDirIterator it(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.md"), QStringLiteral("*.markdown")},
                    QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    // QDirIterator's order depends on the file system, so sorting keeps the corpus the same from
    // run to run.
    files.sort();
    for (const QString &path : std::as_const(files)) {
        if (size >= bytes)
            break;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Reads at most the bytes still wanted, so the last file used is cut short and the
        // documentation part never exceeds `bytes`.
        const QByteArray data = f.read(bytes - size);
        size += data.size();
        corpus += QString::fromUtf8(data);
        // Without this newline, a cut or unterminated file would run into the first line of the
        // next one.
        if (!corpus.endsWith(u'\n'))
            corpus += u'\n';
    }
    // Generated text tops up whatever the documentation did not supply, seed 1 upward. Each chunk
    // is added whole, so the corpus may exceed `bytes` by up to one chunk.
    for (unsigned seed = 1; size < bytes; ++seed) {
        const QString text = BenchTools::markdownText(4000, seed);
        // Counted in UTF-8 bytes, the same unit as the file reads above.
        size += text.toUtf8().size();
        corpus += text;
    }
    return corpus;
}

// One scan of the whole text with one compiled ICU pattern: the floor a
// parse (three anchored searches and five scans per paragraph) is held to.
int icuScan(const QString &text, const QString &pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression *re = uregex_open(reinterpret_cast<const UChar *>(pattern.utf16()), int(pattern.size()), 0,
                                         nullptr, &status);
    // ICU keeps a pointer to the text rather than a copy, so `text` must outlive the expression
    // until uregex_close.
    uregex_setText(re, reinterpret_cast<const UChar *>(text.utf16()), int(text.size()), &status);
    int matches = 0;
    // Counts successive non-overlapping matches from the start of the text to its end.
    while (uregex_findNext(re, &status))
        ++matches;
    uregex_close(re);
    return matches;
}

int pageCount(const QByteArray &pdf)
{
    // The trailing newline keeps "/Type /Pages" (the page tree) from being counted as a page.
    return int(pdf.count("/Type /Page\n"));
}

} // namespace

VELLOMAR_BENCH(markdownParse, "parseParagraph over 1 MB of real Markdown: MB/s, ratio to one ICU scan, slowest paragraph")
{
    QTextStream out(stdout);
    const QString corpus = markdownCorpus(1024 * 1024);
    // Throughput is measured over the UTF-8 size, not over UTF-16 units.
    const double megabytes = corpus.toUtf8().size() / (1024.0 * 1024.0);
    const QStringList paragraphs = paragraphsOf(corpus);
    const QString boldPattern = MarkdownRenderer::patternText(MarkdownRenderer::Pattern::Bold);

    int runs = 0;
    // `runs` accumulates over all 7 passes, hence the division by 7 when printed; using the result
    // also keeps the parse from being dropped.
    const double parseMs = BenchTools::medianMs(7, [&] {
        for (const QString &p : paragraphs)
            runs += int(MarkdownRenderer::parseParagraph(p).inlineRuns.size());
    });
    int matches = 0;
    const double scanMs = BenchTools::medianMs(15, [&] { matches += icuScan(corpus, boldPattern); });

    // Each paragraph's best of three, so a stray interruption does not
    // pass for a slow paragraph.
    qint64 slowestNs = 0;
    qsizetype slowestIndex = 0;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        // Starting at the maximum makes the first timing always replace it.
        qint64 ns = std::numeric_limits<qint64>::max();
        for (int k = 0; k < 3; ++k) {
            QElapsedTimer t;
            t.start();
            MarkdownRenderer::parseParagraph(paragraphs[i]);
            ns = std::min(ns, t.nsecsElapsed());
        }
        // The strict comparison keeps the earliest paragraph when two tie.
        if (ns > slowestNs) {
            slowestNs = ns;
            slowestIndex = i;
        }
    }

    out << QStringLiteral("corpus: %1 MB, %2 paragraphs (%3 runs per pass)\n")
               .arg(megabytes, 0, 'f', 2)
               .arg(paragraphs.size())
               .arg(runs / 7);
    out << QStringLiteral("parseParagraph: %1 ms per pass, %2 MB/s\n")
               .arg(parseMs, 0, 'f', 2)
               .arg(megabytes / (parseMs / 1000.0), 0, 'f', 1);
    out << QStringLiteral("one ICU scan (bold pattern): %1 ms, %2 MB/s (%3 matches)\n")
               .arg(scanMs, 0, 'f', 2)
               .arg(megabytes / (scanMs / 1000.0), 0, 'f', 1)
               .arg(matches / 15);
    out << QStringLiteral("ratio parse / one scan: %1\n").arg(parseMs / scanMs, 0, 'f', 2);
    out << QStringLiteral("slowest paragraph: %1 ms, %2 UTF-16 units: %3\n")
               .arg(slowestNs / 1e6, 0, 'f', 3)
               .arg(paragraphs[slowestIndex].size())
               .arg(QString::fromLatin1(paragraphs[slowestIndex].left(60).toUtf8().toPercentEncoding(" #*-_[]()`~.,:;!?/")));
    return 0;
}

VELLOMAR_BENCH(markdownPdf, "pdfData of a 100-page note against a plain QTextDocument printed to PDF (target ratio <= 1.5)")
{
    QTextStream out(stdout);
    const QString face = QStringLiteral("New York");
    constexpr double size = 17;

    // Grow a generated note until its PDF has 100 pages.
    QString text;
    for (unsigned seed = 1;; ++seed) {
        text += BenchTools::markdownText(1500, seed) + u'\n';
        // Page counting starts only from the 40th chunk, so the full PDF is not rendered after
        // every early chunk. A missing PDF counts as 0 pages and the note keeps growing.
        if (seed >= 40 && pageCount(PdfMaker::pdfData(text, face, size).value_or(QByteArray())) >= 100)
            break;
    }
    const int pages = pageCount(*PdfMaker::pdfData(text, face, size));

    QByteArray plainPdf;
    auto plain = [&] {
        // Cleared so that the page count and size printed later describe a single run, not several
        // appended runs.
        plainPdf.clear();
        QBuffer buffer(&plainPdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // US Letter with one-inch (72 pt) margins on every side.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(72, 72, 72, 72), QPageLayout::Point));
        QTextDocument doc;
        // Same face and size as pdfData, but as plain text, so the comparison is layout and PDF
        // output without any Markdown formatting.
        doc.setDefaultFont(resolveFont(face, size, false));
        doc.setPlainText(text);
        doc.print(&writer);
    };
    std::optional<QByteArray> ours;
    const double oursMs = BenchTools::medianMs(5, [&] { ours = PdfMaker::pdfData(text, face, size); });
    const double plainMs = BenchTools::medianMs(5, plain);
    // Timed alone to show how much of pdfData is the rendering step.
    const double renderMs = BenchTools::medianMs(5, [&] { ExportRenderer::render(text, face, size); });

    out << QStringLiteral("note: %1 KB of Markdown, %2 pages in our PDF, %3 in the plain one\n")
               .arg(text.toUtf8().size() / 1024)
               .arg(pages)
               .arg(pageCount(plainPdf));
    out << QStringLiteral("pdfData: %1 ms (of which render %2 ms), %3 KB\n")
               .arg(oursMs, 0, 'f', 1)
               .arg(renderMs, 0, 'f', 1)
               .arg(ours ? ours->size() / 1024 : 0);
    out << QStringLiteral("plain QTextDocument::print: %1 ms, %2 KB\n").arg(plainMs, 0, 'f', 1).arg(plainPdf.size() / 1024);
    out << QStringLiteral("ratio pdfData / plain: %1 (target <= 1.5)\n").arg(oursMs / plainMs, 0, 'f', 2);
    return 0;
}
