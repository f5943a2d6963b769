#pragma once

#include "export/ExportFormat.h"
#include "export/ExportPanel.h"

#include <QObject>
#include <QPointer>

namespace ExportService {

// The format picked while one note's save panel is open. Every assignment
// of `format` updates the panel's allowed types; the panel is held weakly,
// so a change that arrives after the panel is gone touches nothing.
class FormatModel : public QObject
{
    Q_OBJECT
public:
    explicit FormatModel(QObject *parent = nullptr);

    Format format() const { return m_format; }
    void setFormat(Format format);

    Panel *panel() const { return m_panel.data(); }
    void setPanel(Panel *panel) { m_panel = panel; }

    // Sets the panel's allowed types to the format's type alone, when the
    // panel still exists.
    void updatePanel();

signals:
    void formatChanged();

private:
    Format m_format = Format::Markdown;
    QPointer<Panel> m_panel;
};

} // namespace ExportService
