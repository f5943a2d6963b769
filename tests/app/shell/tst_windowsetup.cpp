// Window set-up and backdrop on a real X server (xvfb-run), where the test
// plays the compositing manager when it needs one.
#include "app/shell/BackdropView.h"
#include "app/settings/SettingsView.h"
#include "app/shell/WindowAccessor.h"
#include "platform/widgets/Compositor.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QLabel>
#include <QApplication>
#include <QMainWindow>
#include <QSlider>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char *name)
{
    auto *reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return result;
}

bool blurRequested(QWidget *window)
{
    auto *reply = xcb_get_property_reply(connection(),
                                         xcb_get_property(connection(), 0, xcb_window_t(window->winId()),
                                                          atom("_KDE_NET_WM_BLUR_BEHIND_REGION"), XCB_ATOM_ANY, 0, 16),
                                         nullptr);
    const bool present = reply && reply->type != XCB_ATOM_NONE;
    std::free(reply);
    return present;
}

// Owns the compositing manager selection while it lives.
class FakeCompositor
{
public:
    FakeCompositor()
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
        m_owner = xcb_generate_id(connection());
        xcb_create_window(connection(), XCB_COPY_FROM_PARENT, m_owner, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection(), m_owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(connection());
    }
    ~FakeCompositor()
    {
        xcb_destroy_window(connection(), m_owner);
        xcb_flush(connection());
    }

private:
    xcb_window_t m_owner = 0;
};

} // namespace

class TestWindowSetup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        Settings::shared().setBoolean(SettingsKeys::didSizeFirstWindow, true);
    }

    void translucentOnlyWithACompositor()
    {
        QMainWindow plain;
        auto *plainContent = new QWidget(&plain);
        plain.setCentralWidget(plainContent);
        WindowAccessor::configureWindow(plainContent);
        QVERIFY(!plain.testAttribute(Qt::WA_TranslucentBackground));

        FakeCompositor compositor;
        QVERIFY(Compositor::isCompositing());
        QMainWindow composited;
        auto *content = new QWidget(&composited);
        composited.setCentralWidget(content);
        WindowAccessor::configureWindow(content);
        QVERIFY(composited.testAttribute(Qt::WA_TranslucentBackground));
    }

    void blurRadiusZeroRemovesTheBlurAndTwentyBringsItBack()
    {
        FakeCompositor compositor;
        QWidget window;
        window.resize(300, 200);
        auto *backdrop = new BackdropView(&window);
        backdrop->setStyle(BackdropStyle::make(0.5, 20, true, Compositor::isCompositing()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(backdrop->isBlurApplied());
        QVERIFY(blurRequested(&window));

        backdrop->setBlurRadius(0);
        QVERIFY(!backdrop->isBlurApplied());
        QVERIFY(!blurRequested(&window));

        backdrop->setBlurRadius(20);
        QVERIFY(backdrop->isBlurApplied());
        QVERIFY(blurRequested(&window));
    }

    void translucencySliderOnlyWithACompositor()
    {
        SettingsView view;
        {
            FakeCompositor compositor;
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QVERIFY(view.translucencySlider()->isEnabled());
            QVERIFY(view.translucencyTitle()->isEnabled());
            QVERIFY(view.translucencyValue()->isEnabled());
            QVERIFY(!view.translucencyCaption()->isVisible());
            view.hide();
        }
        view.show(); // the compositor has gone meanwhile
        QVERIFY(!view.translucencySlider()->isEnabled());
        QVERIFY(!view.translucencyTitle()->isEnabled());
        QVERIFY(!view.translucencyValue()->isEnabled());
        QVERIFY(view.translucencyCaption()->isVisible());
        QCOMPARE(view.translucencyCaption()->text(), SettingsView::noCompositorText);
    }

    void noBlurWithoutACompositor()
    {
        QWidget window;
        window.resize(300, 200);
        auto *backdrop = new BackdropView(&window);
        backdrop->setGeometry(window.rect());
        backdrop->setStyle(BackdropStyle::make(0.5, 20, true, Compositor::isCompositing()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!backdrop->isBlurApplied());
        QVERIFY(!blurRequested(&window));
        QVERIFY(backdrop->style().opaqueBase);
        // The readable fallback: an opaque window background.
        const QImage pixels = window.grab(QRect(10, 150, 20, 20)).toImage();
        QCOMPARE(qAlpha(pixels.pixel(5, 5)), 255);
    }
};

QTEST_MAIN(TestWindowSetup)
#include "tst_windowsetup.moc"
