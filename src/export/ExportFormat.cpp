/*
 * Maps the two export formats to their labels, MIME types and file suffixes, and back from a label
 * to a format.
 */
#include "export/ExportFormat.h"

#include <QMimeDatabase>

namespace ExportService {

QString Format::rawValue() const
{
    return m_value == Markdown ? QStringLiteral("Markdown") : QStringLiteral("PDF");
}

QString Format::contentType() const
{
    if (m_value == Pdf)
        return QStringLiteral("application/pdf");
    // The dummy name makes the lookup go by extension alone, so no file is read.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.md"), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("text/plain");
    return type.name();
}

QString Format::suffix() const
{
    return m_value == Markdown ? QStringLiteral("md") : QStringLiteral("pdf");
}

std::optional<Format> Format::fromRawValue(const QString &raw)
{
    // Label lookup goes through allCases, so a format missing there is never found.
    for (Format f : allCases())
        if (f.rawValue() == raw)
            return f;
    return std::nullopt;
}

QList<Format> Format::allCases()
{
    return {Format::Markdown, Format::Pdf};
}

} // namespace ExportService
