#include "platform/widgets/DragImageMask.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRasterWindow>
#include <QTest>

namespace {
// A card of 60 × 30 with corners of radius 8, clear outside them.
QPixmap roundCard(qreal dpr)
{
    QPixmap image(QSize(60, 30) * dpr);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, 60, 30), 8, 8);
    p.fillPath(path, Qt::white);
    return image;
}
} // namespace

class TestDragImageMask : public QObject
{
    Q_OBJECT
private slots:
    // The region follows the image's clear corners, in logical pixels at
    // any scale.
    void regionLeavesTheCornersOut_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("scale 1") << 1.0;
        QTest::newRow("scale 2") << 2.0;
    }

    void regionLeavesTheCornersOut()
    {
        QFETCH(qreal, dpr);
        const QRegion region = DragImageMask::region(roundCard(dpr));
        QCOMPARE(region.boundingRect(), QRect(0, 0, 60, 30));
        for (const QPoint corner : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 29), QPoint(59, 29)})
            QVERIFY2(!region.contains(corner), qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
        for (const QPoint inside : {QPoint(30, 15), QPoint(8, 1), QPoint(1, 15), QPoint(58, 15)})
            QVERIFY(region.contains(inside));
    }

    // An image without clear pixels keeps its whole rectangle.
    void opaqueImageKeepsItsRectangle()
    {
        QPixmap image(40, 20);
        image.fill(Qt::white);
        QCOMPARE(DragImageMask::region(image), QRegion(0, 0, 40, 20));
    }

    // Without a compositor (as here), the drag's image window shown while
    // the mask lives is cut to the image; other windows and windows shown
    // after the drag are left alone.
    void cutsOnlyTheDragImageWindowWhileItLives()
    {
        const QPixmap image = roundCard(1);
        QRasterWindow dragWindow;
        dragWindow.setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                            | Qt::WindowDoesNotAcceptFocus);
        dragWindow.resize(60, 30);
        QRasterWindow plain;
        plain.resize(60, 30);
        QRasterWindow later;
        later.setFlags(dragWindow.flags());
        later.resize(60, 30);
        {
            const DragImageMask mask(image);
            dragWindow.show();
            plain.show();
        }
        later.show();
        QCOMPARE(dragWindow.mask(), DragImageMask::region(image));
        QVERIFY(!dragWindow.mask().contains(QPoint(0, 0)));
        QVERIFY(plain.mask().isEmpty());
        QVERIFY(later.mask().isEmpty());
    }
};

QTEST_MAIN(TestDragImageMask)
#include "tst_dragimagemask.moc"
