// Whatever the desktop does behind the main window, its text stays
// readable: the painted window is grabbed with its alpha channel and laid
// over a black and over a white backdrop, the two extremes a translucent
// window can show through, and the contrast of the editor's text and of the
// footer's secondary text is measured on the result.
#include "app/footer/FooterView.h"
#include "app/shell/BackdropView.h"
#include "app/shell/ContentView.h"
#include "app/shell/MainView.h"
#include "app/shell/VellomarApp.h"
#include "editor/CenteringTextView.h"
#include "editor/EditorView.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "support/FakeCompositor.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <memory>

using Desktop = FakeCompositor::Desktop;
Q_DECLARE_METATYPE(FakeCompositor::Desktop)

namespace {

// Relative luminance of an sRGB colour, and the contrast ratio of two
// luminances (1:1 to 21:1), as accessibility guidelines define them.
double luminance(QRgb colour)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The window's pixels as a compositor shows them over an opaque backdrop.
QImage over(const QImage &window, QRgb backdrop)
{
    const QImage premultiplied = window.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(premultiplied.size(), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int keep = 255 - qAlpha(from[x]);
            to[x] = qRgb(qRed(from[x]) + (qRed(backdrop) * keep + 127) / 255,
                         qGreen(from[x]) + (qGreen(backdrop) * keep + 127) / 255,
                         qBlue(from[x]) + (qBlue(backdrop) * keep + 127) / 255);
        }
    }
    return out;
}

// The contrast of the text in `area` against its ground: the ground is the
// median luminance (text covers a small part of a line), the ink the pixel
// that stands farthest from it.
double textContrast(const QImage &image, const QRect &area)
{
    const QRect r = area.intersected(image.rect());
    std::vector<double> values;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            values.push_back(luminance(image.pixel(x, y)));
    if (values.empty())
        return 0;
    std::vector<double> sorted = values;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double ground = sorted[sorted.size() / 2];
    double best = 1;
    for (double v : values)
        best = std::max(best, contrast(v, ground));
    return best;
}

int minimumAlpha(const QImage &image)
{
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            least = std::min(least, qAlpha(image.pixel(x, y)));
    return least;
}

QRect inWindow(QWidget *widget, const QRect &rect, QWidget *window)
{
    return QRect(widget->mapTo(window, rect.topLeft()), rect.size());
}

// A main window as the application builds it, with a line of text in its
// note.
struct Window {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    ContentView *content = nullptr;
    CenteringTextView *text = nullptr;
    FooterView *footer = nullptr;

    Window()
    {
        content = new ContentView(window.get());
        window->setCentralWidget(content);
        window->resize(900, 700);
        // The window set-up runs one turn after the content was made, before
        // the window is shown, as in the application.
        QCoreApplication::processEvents();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return;
        auto *editor = window->findChild<EditorView *>();
        footer = window->findChild<FooterView *>();
        if (!editor || !footer)
            return;
        text = editor->textView();
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("Words that must stay readable"));
        QCoreApplication::processEvents();
    }

    // Where the typed line and the footer's character count are drawn.
    QRect bodyArea() const
    {
        QTextCursor start(text->document());
        QTextCursor end(text->document());
        end.movePosition(QTextCursor::End);
        const QRect line = text->cursorRect(start).united(text->cursorRect(end)).adjusted(-2, -4, 2, 4);
        return inWindow(text->viewport(), line, window.get());
    }
    QRect footerArea() const
    {
        QLabel *label = footer->charactersLabel();
        return inWindow(label, label->rect(), window.get());
    }
};

} // namespace

class TestGlassReadability : public QObject
{
    Q_OBJECT

    static void useScheme(const QString &scheme)
    {
        Settings::shared().setString(SettingsKeys::appearanceMode, scheme);
        QApplication::setPalette(scheme == QLatin1String("dark") ? VellomarApp::darkPalette()
                                                                 : VellomarApp::lightPalette());
    }

    // Body text at 4.5:1 and the footer's secondary text at 3:1 over black
    // and over white; returns the figures for the failure message.
    static QString readability(const Window &w, bool *readable)
    {
        const QImage shot = w.window->grab().toImage();
        QString figures;
        *readable = true;
        for (const QRgb backdrop : {qRgb(0, 0, 0), qRgb(255, 255, 255)}) {
            const QImage shown = over(shot, backdrop);
            const double body = textContrast(shown, w.bodyArea());
            const double footer = textContrast(shown, w.footerArea());
            figures += QStringLiteral("over %1: body %2:1, footer %3:1; ")
                           .arg(backdrop == qRgb(0, 0, 0) ? "black" : "white")
                           .arg(body, 0, 'f', 2)
                           .arg(footer, 0, 'f', 2);
            *readable = *readable && body >= 4.5 && footer >= 3.0;
        }
        return figures;
    }

private slots:
    void cleanup()
    {
        Settings::shared().remove(SettingsKeys::glassTransparency);
        useScheme(QStringLiteral("light"));
    }

    void textIsReadableOnEveryDesktop_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<double>("transparency");
        const QList<QPair<const char *, Desktop>> desktops{
            {"no compositor", Desktop::NoCompositor},
            {"compositor without blur", Desktop::NoBlur},
            {"compositor with blur", Desktop::Blur}};
        for (const auto &[name, desktop] : desktops)
            for (const char *scheme : {"light", "dark"})
                for (const double transparency : {0.0, 0.5, 1.0})
                    QTest::addRow("%s, %s, %g", name, scheme, transparency)
                        << desktop << QString::fromLatin1(scheme) << transparency;
    }

    void textIsReadableOnEveryDesktop()
    {
        QFETCH(Desktop, desktop);
        QFETCH(QString, scheme);
        QFETCH(double, transparency);
        FakeCompositor compositor(desktop);
        useScheme(scheme);
        Settings::shared().setReal(SettingsKeys::glassTransparency, transparency);
        Window w;
        QVERIFY(w.text);
        QTRY_VERIFY(w.footer->countsAreCurrent());

        bool readable = false;
        const QString figures = readability(w, &readable);
        qInfo().noquote() << figures << "tint" << w.content->backdropView()->style().tintOpacity;
        QVERIFY2(readable, qPrintable(figures));
        // Translucent exactly where the desktop blurs what shows through.
        const int alpha = minimumAlpha(w.window->grab().toImage());
        if (desktop == Desktop::Blur)
            QVERIFY2(alpha < 255, qPrintable(QString::number(alpha)));
        else
            QCOMPARE(alpha, 255);
        QCOMPARE(compositor.blurRequested(), desktop == Desktop::Blur);
    }

    void compositorThatStopsLeavesTheWindowReadable_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<Desktop>("after");
        QTest::newRow("light, blur stops") << QStringLiteral("light") << Desktop::NoBlur;
        QTest::newRow("light, compositor stops") << QStringLiteral("light") << Desktop::NoCompositor;
        QTest::newRow("dark, compositor stops") << QStringLiteral("dark") << Desktop::NoCompositor;
    }

    void compositorThatStopsLeavesTheWindowReadable()
    {
        QFETCH(QString, scheme);
        QFETCH(Desktop, after);
        FakeCompositor compositor(Desktop::Blur);
        useScheme(scheme);
        Settings::shared().setReal(SettingsKeys::glassTransparency, 1.0);
        Window w;
        QVERIFY(w.text);
        QVERIFY(minimumAlpha(w.window->grab().toImage()) < 255);

        compositor.become(after);
        // Opaque at once: the next paint already covers the whole window.
        QCOMPARE(minimumAlpha(w.window->grab().toImage()), 255);
        QVERIFY(!compositor.blurRequested());
        bool readable = false;
        const QString figures = readability(w, &readable);
        QVERIFY2(readable, qPrintable(figures));

        // Moving the slider afterwards keeps it so.
        Settings::shared().setReal(SettingsKeys::glassTransparency, 0.3);
        QCOMPARE(minimumAlpha(w.window->grab().toImage()), 255);
    }

    void blurThatStartsIsTakenUpLive()
    {
        FakeCompositor compositor(Desktop::NoBlur);
        Settings::shared().setReal(SettingsKeys::glassTransparency, 1.0);
        Window w;
        QVERIFY(w.text);
        QCOMPARE(minimumAlpha(w.window->grab().toImage()), 255);

        compositor.become(Desktop::Blur);
        QVERIFY(minimumAlpha(w.window->grab().toImage()) < 255);
        QVERIFY(compositor.blurRequested());
        bool readable = false;
        const QString figures = readability(w, &readable);
        QVERIFY2(readable, qPrintable(figures));
    }
};

QTEST_MAIN(TestGlassReadability)
#include "tst_glassreadability.moc"
