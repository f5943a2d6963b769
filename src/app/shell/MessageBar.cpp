/*
 * Builds and draws the warning bar. The constructor stacks two plain-text labels, a bold message
 * above the detail, in a vertical layout and starts the bar hidden. showMessage fills both labels,
 * hides the detail label when its text is empty, shows the bar and raises an accessibility alert.
 * paintEvent draws a tinted rounded box inside the contents rectangle, behind the labels.
 */
#include "app/shell/MessageBar.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The warning tint laid over the window's colour, and its edge.
const QColor kWarning(214, 148, 0);

// Labels that wrap, cannot be selected and never take focus, so clicking the bar leaves the
// keyboard focus where it was.
QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Titles and error descriptions come from files and the system: never
    // read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

} // namespace

MessageBar::MessageBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("messageBar"));
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Warning"));
    // Space around the drawn box, so it sits clear of the window's edges.
    setContentsMargins(12, 8, 12, 4);
    auto *layout = new QVBoxLayout(this);
    // The box is drawn in the contents rectangle, so these inner margins are the text's padding
    // inside the box.
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(2);
    m_message = plainLabel(this);
    QFont bold = m_message->font();
    bold.setBold(true);
    m_message->setFont(bold);
    m_detail = plainLabel(this);
    layout->addWidget(m_message);
    layout->addWidget(m_detail);
    hide();
}

void MessageBar::showMessage(const QString &message, const QString &detail)
{
    m_message->setText(message);
    m_detail->setText(detail);
    // An empty detail hides its label, so the layout leaves no blank line or spacing under the
    // message.
    m_detail->setVisible(!detail.isEmpty());
    // Both parts are joined with a newline even when the detail is empty, leaving a trailing
    // newline in that case.
    setAccessibleDescription(message + QLatin1Char('\n') + detail);
    show();
#if QT_CONFIG(accessibility)
    // The alert is sent on every call, so a screen reader announces each new message, not only the
    // first showing.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
#endif
}

QString MessageBar::message() const
{
    return m_message->text();
}

QString MessageBar::detail() const
{
    return m_detail->text();
}

void MessageBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A half-pixel inset puts the 1 px edge on pixel centres, so the antialiased outline stays
    // sharp.
    const QRectF box = QRectF(contentsRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    // The window colour goes under the 18% tint so the box stays opaque over whatever lies behind
    // it; the edge is drawn at 70%.
    p.fillPath(path, palette().color(QPalette::Window));
    QColor tint = kWarning;
    tint.setAlphaF(0.18);
    p.fillPath(path, tint);
    QColor edge = kWarning;
    edge.setAlphaF(0.7);
    p.setPen(QPen(edge, 1));
    p.drawPath(path);
}
