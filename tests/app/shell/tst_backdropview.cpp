/*
 * Checks that BackdropView draws its layers once and copies them on later repaints, and that the
 * copy matches a direct BackdropView::paintLayers render. The view's layerRenders() counter is the
 * probe: each test reads it after the first exposed repaint and then checks by how much later
 * repaints, changes or renders raise it. The pictures are compared against reference(), which
 * builds an image at the view's size and device pixel ratio. The screen grab is compared through
 * withoutAlpha(), and the widget's own grab is compared in premultiplied ARGB.
 */
#include "app/shell/BackdropView.h"

#include <QPainter>
#include <QScreen>
#include <QTest>

#include <functional>

using ViewChange = std::function<void(BackdropView &)>;
Q_DECLARE_METATYPE(BackdropStyle)
Q_DECLARE_METATYPE(ViewChange)

// The backdrop's layers are drawn once and copied on every later repaint:
// what the window shows must be exactly what drawing them afresh gives.
class TestBackdropView : public QObject
{
    Q_OBJECT

    static QPalette paletteWith(const QColor &window)
    {
        QPalette p;
        p.setColor(QPalette::Window, window);
        return p;
    }

    // The layers drawn directly, as a repaint without any copy would.
    static QImage reference(const QSize &size, qreal dpr, const BackdropStyle &style, const QColor &background)
    {
        // The buffer is sized in device pixels, so 420x300 at ratio 1.5 gives 630x450. Setting the
        // ratio lets paintLayers work in the logical rect. The transparent fill leaves translucent
        // styles with the alpha the layers give them.
        QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        BackdropView::paintLayers(painter, QRect(QPoint(0, 0), size), style, background);
        return image;
    }

    // What the window's backing store holds after it was painted (the
    // screen's copy drops the alpha channel).
    static QImage onScreen(QWidget *window)
    {
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The premultiplied colours of an image, alpha dropped.
    static QImage withoutAlpha(const QImage &image)
    {
        const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage out(premultiplied.size(), QImage::Format_RGB32);
        for (int y = 0; y < out.height(); ++y) {
            // The loop reads raw QRgb scan lines and forces alpha to 255 while keeping the
            // premultiplied channels. Half-transparent white stored as (128,128,128,128) therefore
            // becomes opaque grey 128.
            const auto *from = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
            auto *to = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                to[x] = from[x] | 0xff000000u;
        }
        return out;
    }

    // Only these three fields are set; every other BackdropStyle field keeps its default.
    static BackdropStyle style(double tint, bool glass, bool opaque)
    {
        BackdropStyle s;
        s.tintOpacity = tint;
        s.glassLayer = glass;
        s.opaqueBase = opaque;
        return s;
    }

private slots:
    void repaintsCopyTheLayersDrawnOnce_data()
    {
        QTest::addColumn<BackdropStyle>("style");
        QTest::addColumn<QColor>("background");
        // The rows cover an opaque and a translucent base, glass on and off, and a zero tint. The
        // third background carries alpha 240.
        QTest::newRow("opaque, light, glass") << style(0.35, true, true) << QColor(236, 236, 236);
        QTest::newRow("opaque, dark, no glass") << style(0.7, false, true) << QColor(30, 30, 32);
        QTest::newRow("translucent, light") << style(0.35, true, false) << QColor(236, 236, 236, 240);
        QTest::newRow("translucent, dark, no tint") << style(0.0, true, false) << QColor(30, 30, 32);
    }

    void repaintsCopyTheLayersDrawnOnce()
    {
        QFETCH(BackdropStyle, style);
        QFETCH(QColor, background);
        BackdropView view;
        // Over a compositor the window keeps its alpha channel.
        view.setAttribute(Qt::WA_TranslucentBackground, !style.opaqueBase);
        view.setStyle(style);
        view.setPalette(paletteWith(background));
        view.resize(420, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.repaint();
        // Showing may already have drawn the layers more than once, so the count after this first
        // full repaint becomes the baseline.
        const int drawn = view.layerRenders();
        QVERIFY(drawn >= 1);

        // Whole and partial repaints with nothing changed draw nothing anew.
        view.repaint();
        // The partial rects make the view copy only part of the stored layers.
        view.repaint(QRect(30, 100, 200, 40));
        view.repaint(QRect(0, 0, 420, 10));
        QCOMPARE(view.layerRenders(), drawn);

        const QImage expected = reference(view.size(), view.devicePixelRatioF(), style, background);
        const QImage shown = onScreen(&view);
        // The screen keeps only the colours, while the widget grab must also match the reference's
        // alpha.
        QCOMPARE(shown, withoutAlpha(expected));
        QCOMPARE(view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
    }

    void whatChangesTheLayersDrawsThemAgain_data()
    {
        QTest::addColumn<ViewChange>("change");
        QTest::addColumn<bool>("redrawn");
        // A row marked true must cost exactly one new draw. Setting the same style again and
        // setBlurRadius are expected to leave the stored layers in use.
        QTest::newRow("size") << ViewChange([](BackdropView &v) { v.resize(300, 260); })
                              << true;
        QTest::newRow("translucency") << ViewChange([](BackdropView &v) {
            v.setStyle(style(0.1, true, true));
        }) << true;
        QTest::newRow("glass layer") << ViewChange([](BackdropView &v) {
            v.setStyle(style(0.35, false, true));
        }) << true;
        QTest::newRow("opaque base") << ViewChange([](BackdropView &v) {
            v.setStyle(style(0.35, true, false));
        }) << true;
        QTest::newRow("theme") << ViewChange([](BackdropView &v) {
            v.setPalette(paletteWith(QColor(28, 28, 30)));
        }) << true;
        QTest::newRow("same style again") << ViewChange([](BackdropView &v) {
            v.setStyle(style(0.35, true, true));
        }) << false;
        QTest::newRow("blur radius") << ViewChange([](BackdropView &v) {
            v.setBlurRadius(0);
        }) << false;
    }

    void whatChangesTheLayersDrawsThemAgain()
    {
        QFETCH(ViewChange, change);
        QFETCH(bool, redrawn);
        BackdropView view;
        view.setStyle(style(0.35, true, true));
        view.setPalette(paletteWith(QColor(236, 236, 236)));
        view.resize(420, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.repaint();
        const int before = view.layerRenders();

        change(view);
        // Delivering the pending resize and palette events first puts the redraw inside the two
        // repaints. Expecting at most one extra draw proves the second repaint only copies.
        QCoreApplication::processEvents();
        view.repaint();
        view.repaint();
        QCOMPARE(view.layerRenders(), before + (redrawn ? 1 : 0));
        // The reference is built from the view's current size, style and window colour, so it
        // pictures the layers after the change.
        QTRY_COMPARE(view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     reference(view.size(), view.devicePixelRatioF(), view.style(),
                               view.palette().color(QPalette::Window)));
    }

    void aFinerScaleDrawsAtThatScale()
    {
        BackdropView view;
        view.setStyle(style(0.35, true, true));
        view.resize(200, 160);
        const QColor background = view.palette().color(QPalette::Window);
        qreal lastScale = 0;
        int drawn = view.layerRenders();
        // The view is never shown, so the first pass finds layerRenders() at 0 and draws. Passing
        // 2.0 is a new scale and draws, the repeated 2.0 copies, and 1.5 draws again. The expected
        // increments are therefore 1, 1, 0, 1.
        for (const qreal dpr : {1.0, 2.0, 2.0, 1.5}) {
            QImage image(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            const bool newScale = view.layerRenders() == 0 || image.devicePixelRatio() != lastScale;
            view.render(&image);
            // Adding to drawn here carries the expected count into the next pass.
            QCOMPARE(view.layerRenders(), drawn += newScale ? 1 : 0);
            // Each render must match a reference drawn at that very ratio, not layers kept from
            // another scale.
            QCOMPARE(image, reference(view.size(), dpr, view.style(), background));
            lastScale = dpr;
        }
    }
};

QTEST_MAIN(TestBackdropView)
#include "tst_backdropview.moc"
