#pragma once

#include <QObject>
#include <QStringList>

namespace ExportService {

// The save panel as the format model sees it: the content types it allows.
// Lives as long as the panel is shown.
class Panel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QStringList allowedContentTypes() const { return m_allowed; }
    void setAllowedContentTypes(const QStringList &types);

signals:
    void allowedContentTypesChanged();

private:
    QStringList m_allowed;
};

} // namespace ExportService
