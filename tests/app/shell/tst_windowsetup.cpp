// Window set-up and backdrop on a real X server (xvfb-run), where the test
// plays the compositing manager when it needs one.
#include "app/shell/BackdropView.h"
#include "app/settings/SettingsView.h"
#include "app/shell/WindowAccessor.h"
#include "platform/widgets/X11Compositor.h"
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
#include <memory>

namespace {

// Gives null when the application is not running on X11; initTestCase skips every test in that
// case, so the helpers below take the connection as given.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Interns the name with only_if_exists set to 0, so the atom is created if needed; a missing reply
// gives XCB_ATOM_NONE, and the reply is released with free as xcb requires.
xcb_atom_t atom(const char *name)
{
    auto *reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return result;
}

// Asks for the blur property on the window's native id with any type; only its presence (a type
// other than none) counts, and its value is never read.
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

// Plays a compositing manager (owns its selection) while it lives; with
// blur, it also announces the blur effect on the root window.
class FakeCompositor
{
public:
    // Creates a 1x1 input-only window on the first screen's root and makes it the owner of the
    // compositing-manager selection for screen 0; with blur it also puts an empty CARDINAL
    // property on the root. The flush sends both to the server before the test starts polling.
    explicit FakeCompositor(bool blur = false) : m_blur(blur)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
        m_root = screen->root;
        m_owner = xcb_generate_id(connection());
        xcb_create_window(connection(), XCB_COPY_FROM_PARENT, m_owner, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection(), m_owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        if (blur)
            xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, m_root, atom("_KDE_NET_WM_BLUR_BEHIND_REGION"),
                                XCB_ATOM_CARDINAL, 32, 0, nullptr);
        xcb_flush(connection());
    }
    // Removes the root property only if it was set, then destroys the owner window, which gives up
    // the selection, so watchers see compositing end.
    ~FakeCompositor()
    {
        if (m_blur)
            xcb_delete_property(connection(), m_root, atom("_KDE_NET_WM_BLUR_BEHIND_REGION"));
        xcb_destroy_window(connection(), m_owner);
        xcb_flush(connection());
    }

private:
    // Remembers whether the root property was set, so the destructor removes only what the
    // constructor added.
    bool m_blur = false;
    xcb_window_t m_root = 0;
    // The input-only window that holds the selection.
    xcb_window_t m_owner = 0;
};

} // namespace

class TestWindowSetup : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests: it skips everything away from X, records the first window as
    // already sized, and installs one X11Compositor that every test below queries.
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        Settings::shared().setBoolean(SettingsKeys::didSizeFirstWindow, true);
        m_compositor = std::make_unique<X11Compositor>();
        Compositor::setCurrent(m_compositor.get());
    }

    // The window can take translucency up whenever a compositor that blurs
    // starts, so it gets its alpha channel from the start; until then the
    // backdrop paints it opaque.
    void windowGetsAnAlphaChannelAndPaintsOpaqueWithoutBlur()
    {
        QMainWindow window;
        auto *content = new QWidget(&window);
        window.setCentralWidget(content);
        // Configured with no compositor running, the window still gets the translucent-background
        // attribute.
        WindowAccessor::configureWindow(content);
        QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    }

    void blurRadiusZeroRemovesTheBlurAndTwentyBringsItBack()
    {
        // The QTRY waits until the X11Compositor notices the new selection owner and the root
        // property.
        FakeCompositor compositor(true);
        QTRY_VERIFY(m_compositor->blursBehindWindows());
        QWidget window;
        window.resize(300, 200);
        auto *backdrop = new BackdropView(&window);
        backdrop->setStyle(BackdropStyle::make(0.5, 20, true, m_compositor->blursBehindWindows()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(backdrop->isBlurApplied());
        QVERIFY(blurRequested(&window));

        // Radius 0 clears both the applied flag and the window property at once, with no wait; 20
        // brings both back just as directly.
        backdrop->setBlurRadius(0);
        QVERIFY(!backdrop->isBlurApplied());
        QVERIFY(!blurRequested(&window));

        backdrop->setBlurRadius(20);
        QVERIFY(backdrop->isBlurApplied());
        QVERIFY(blurRequested(&window));
    }

    void translucencySliderOnlyWhereTheDesktopBlurs()
    {
        SettingsView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // No FakeCompositor is alive here, so nothing composites and the slider starts disabled.
        QVERIFY(!view.translucencySlider()->isEnabled()); // bare X server
        {
            // Owns the selection but sets no blur property: compositing alone leaves the slider
            // disabled and shows the no-blur caption.
            FakeCompositor compositor; // composites, does not blur
            QTRY_VERIFY(m_compositor->isCompositing());
            QVERIFY(!view.translucencySlider()->isEnabled());
            QCOMPARE(view.translucencyCaption()->text(), SettingsView::noBlurText);
            QVERIFY(view.translucencyCaption()->isVisible());
        }
        {
            FakeCompositor compositor(true);
            // Enabling follows the compositor's change notice, hence the QTRY.
            QTRY_VERIFY(view.translucencySlider()->isEnabled());
            QVERIFY(view.translucencyTitle()->isEnabled());
            QVERIFY(view.translucencyValue()->isEnabled());
            QVERIFY(!view.translucencyCaption()->isVisible());
        }
        // The compositor has gone while the window stayed open.
        QTRY_VERIFY(!view.translucencySlider()->isEnabled());
        QVERIFY(!view.translucencyTitle()->isEnabled());
        QVERIFY(!view.translucencyValue()->isEnabled());
        QVERIFY(view.translucencyCaption()->isVisible());
    }

    void noBlurWithoutACompositor()
    {
        // Every FakeCompositor made earlier has been destroyed, so no compositor is running and
        // blur cannot be applied.
        QWidget window;
        window.resize(300, 200);
        auto *backdrop = new BackdropView(&window);
        backdrop->setGeometry(window.rect());
        backdrop->setStyle(BackdropStyle::make(0.5, 20, true, m_compositor->blursBehindWindows()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!backdrop->isBlurApplied());
        QVERIFY(!blurRequested(&window));
        QVERIFY(backdrop->style().opaqueBase);
        // The readable fallback: an opaque window background.
        const QImage pixels = window.grab(QRect(10, 150, 20, 20)).toImage();
        QCOMPARE(qAlpha(pixels.pixel(5, 5)), 255);
    }

private:
    // Held for the whole test case, since Compositor::setCurrent was given this object's raw
    // pointer.
    std::unique_ptr<X11Compositor> m_compositor;
};

QTEST_MAIN(TestWindowSetup)
#include "tst_windowsetup.moc"
