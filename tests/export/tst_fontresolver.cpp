// Font sizes: the screen takes sizes as logical pixels, the PDF as real
// points.
#include "export/FontResolver.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTest>

class tst_fontresolver : public QObject
{
    Q_OBJECT

private slots:
    void logicalPixelsAtAnyDpi_data();
    void logicalPixelsAtAnyDpi();
    void pointsStayPoints();
};

void tst_fontresolver::logicalPixelsAtAnyDpi_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("pixels");
    for (double dpi : {72.0, 96.0, 120.0, 144.0, 192.0}) {
        QTest::addRow("17 at %g dpi", dpi) << dpi << 17.0;
        QTest::addRow("27.2 at %g dpi", dpi) << dpi << 27.2;
        QTest::addRow("11 at %g dpi", dpi) << dpi << 11.0;
    }
}

void tst_fontresolver::logicalPixelsAtAnyDpi()
{
    QFETCH(double, dpi);
    QFETCH(double, pixels);
    // A device of that DPI, as a screen of that logical DPI would be.
    QImage device(8, 8, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(qRound(dpi / 0.0254));
    device.setDotsPerMeterY(qRound(dpi / 0.0254));
    QCOMPARE(device.logicalDpiY(), qRound(dpi));
    const QFont font = withLogicalPixelSize(resolveFont(u"New York"_qs, 12, true), pixels, dpi);
    QCOMPARE(QFontInfo(QFont(font, &device)).pixelSize(), qRound(pixels));
    QVERIFY(qFuzzyCompare(logicalPixelSize(font, dpi), pixels));
    QVERIFY(font.bold());
    // On this screen, the editor's unit gives the same size.
    const QFont screen = resolveFont(u"New York"_qs, pixels, false, FontUnit::LogicalPixels);
    QCOMPARE(QFontInfo(screen).pixelSize(), qRound(pixels));
    QVERIFY(qFuzzyCompare(logicalPixelSize(screen), pixels));
}

void tst_fontresolver::pointsStayPoints()
{
    // The PDF's sizes are points, fractions included.
    for (double size : {17.0, 27.2, 22.95, 19.55}) {
        QCOMPARE(resolveFont(u"New York"_qs, size, true).pointSizeF(), size);
        QCOMPARE(resolveFont(u"SF Pro"_qs, size, false, FontUnit::Points).pointSizeF(), size);
    }
}

QTEST_MAIN(tst_fontresolver)
#include "tst_fontresolver.moc"
