/*
 * Keeps the panel's allowed types and signals only when the list actually differs.
 */
#include "export/ExportPanel.h"

namespace ExportService {

void Panel::setAllowedContentTypes(const QStringList &types)
{
    if (types == m_allowed)
        return;
    m_allowed = types;
    emit allowedContentTypesChanged();
}

} // namespace ExportService
