#pragma once

#include <QObject>
#include <QPixmap>
#include <QRegion>

// While it lives, the window that shows a drag's image is cut to the
// image's shape where nothing composites. Without a compositor that window
// cannot be see-through, and Qt fills the image's clear pixels with the
// palette's base colour: a round card would be dragged as a square. Made
// just before the drag starts and destroyed when it ends.
class DragImageMask : public QObject
{
public:
    explicit DragImageMask(const QPixmap &image, QObject *parent = nullptr);
    ~DragImageMask() override;

    // The image's pixels that are not fully clear, in logical pixels.
    static QRegion region(const QPixmap &image);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRegion m_region;
};
