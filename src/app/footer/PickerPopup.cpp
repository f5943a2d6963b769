#include "app/footer/PickerPopup.h"

#include "app/picker/TypefacePicker.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

PickerPopup::PickerPopup(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_NoMouseReplay);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    // As large as the panel's layout asks, its wrapped sample sentence
    // at full height included, whenever its content changes (another
    // face wraps the sentence onto more lines or fewer). A popup sized
    // by the platform's default would be held to two thirds of the
    // screen and squeeze the panel.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_picker = new TypefacePicker(this);
    layout->addWidget(m_picker);
    connect(m_picker, &TypefacePicker::dismissRequested, this, &QWidget::close);
}

void PickerPopup::placeAbove(const QRect &button)
{
    m_button = button;
    fitToScreen();
    layout()->activate();
    place();
}

bool PickerPopup::event(QEvent *event)
{
    // Before the layout fixes the popup's size from the panel's.
    if (event->type() == QEvent::LayoutRequest)
        fitToScreen();
    return QWidget::event(event);
}

void PickerPopup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_button.isValid())
        place();
}

void PickerPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().color(QPalette::Window));
    QColor rim = palette().color(QPalette::WindowText);
    rim.setAlphaF(0.15);
    p.setPen(rim);
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

const QScreen *PickerPopup::screenOfButton() const
{
    const QScreen *at = m_button.isValid() ? QGuiApplication::screenAt(m_button.center()) : nullptr;
    return at ? at : screen();
}

void PickerPopup::fitToScreen()
{
    if (const QScreen *screen = screenOfButton()) {
        const QMargins margins = layout()->contentsMargins();
        m_picker->limitHeight(screen->availableGeometry().height() - margins.top() - margins.bottom());
    }
}

void PickerPopup::place()
{
    QRect frame(QPoint(m_button.right() + 1 - width(), m_button.top() - height() - 6), size());
    if (const QScreen *screen = screenOfButton()) {
        const QRect area = screen->availableGeometry();
        frame.moveRight(std::min(frame.right(), area.right()));
        frame.moveLeft(std::max(frame.left(), area.left()));
        frame.moveBottom(std::min(frame.bottom(), area.bottom()));
        frame.moveTop(std::max(frame.top(), area.top()));
    }
    if (frame.topLeft() != pos())
        move(frame.topLeft());
}
