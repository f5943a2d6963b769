#include "platform/widgets/DragImageMask.h"

#include "platform/Compositor.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

DragImageMask::DragImageMask(const QPixmap &image, QObject *parent) : QObject(parent), m_region(region(image))
{
    QCoreApplication::instance()->installEventFilter(this);
}

DragImageMask::~DragImageMask()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

QRegion DragImageMask::region(const QPixmap &image)
{
    const QBitmap mask = image.mask();
    const QSize size = image.deviceIndependentSize().toSize();
    if (mask.isNull())
        return QRegion(QRect(QPoint(0, 0), size));
    return QRegion(QBitmap::fromPixmap(mask.scaled(size)));
}

bool DragImageMask::eventFilter(QObject *watched, QEvent *event)
{
    // The drag's image window is the one plain window (not a widget's) that
    // lets every input through; the drag makes it again when the pointer
    // moves to another screen, so each one shown is cut.
    if (event->type() == QEvent::Show && watched->isWindowType() && !watched->inherits("QWidgetWindow")) {
        auto *window = static_cast<QWindow *>(watched);
        if (window->flags().testFlag(Qt::WindowTransparentForInput) && !Compositor::current().isCompositing())
            window->setMask(m_region);
    }
    return QObject::eventFilter(watched, event);
}
