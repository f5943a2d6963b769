/*
 * Holds the chosen export format and pushes its MIME type to the panel on every assignment.
 */
#include "export/ExportFormatModel.h"

namespace ExportService {

FormatModel::FormatModel(QObject *parent) : QObject(parent) {}

void FormatModel::setFormat(Format format)
{
    // The panel updates even for an unchanged format; only the signal waits for a real change.
    const bool changed = format != m_format;
    m_format = format;
    updatePanel();
    if (changed)
        emit formatChanged();
}

void FormatModel::updatePanel()
{
    if (m_panel)
        m_panel->setAllowedContentTypes({m_format.contentType()});
}

} // namespace ExportService
