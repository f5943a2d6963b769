// Runs on a real X server (xvfb-run), where no compositing manager runs
// unless the test plays one.
#include "platform/widgets/Compositor.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The XCB connection Qt uses for this application, or null when it does not run on X11. The
// helpers below send their requests on it.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// only_if_exists is 0, so the server creates the atom if it has none by that name. A missing reply
// gives XCB_ATOM_NONE. XCB allocates the reply with malloc, so it is freed with free.
xcb_atom_t atom(const char *name)
{
    auto *reply = xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, uint16_t(strlen(name)), name),
                                        nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return result;
}

// Only whether the property exists matters, so a short read of 16 units at offset 0 of any type is
// enough. An absent property comes back with type NONE.
bool hasProperty(QWindow *window, const char *name)
{
    auto *reply = xcb_get_property_reply(
        connection(),
        xcb_get_property(connection(), 0, xcb_window_t(window->winId()), atom(name), XCB_ATOM_ANY, 0, 16), nullptr);
    const bool present = reply && reply->type != XCB_ATOM_NONE;
    std::free(reply);
    return present;
}

} // namespace

class TestCompositor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Compositor is checked against X only, so every case is skipped on other platforms.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
    }

    void compositingFollowsTheManagerSelection()
    {
        QVERIFY(!Compositor::isCompositing()); // bare Xvfb

        // Play the compositing manager: own the selection with a window.
        xcb_connection_t *c = connection();
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // A 1×1 input-only child of the root window is enough to own a selection. It is never
        // mapped.
        const xcb_window_t owner = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // Owning _NET_WM_CM_S0 is how a compositing manager of screen 0 announces itself. The
        // flush sends the requests before isCompositing asks the server.
        xcb_set_selection_owner(c, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(c);
        QVERIFY(Compositor::isCompositing());

        // Destroying the owner window ends its hold on the selection.
        xcb_destroy_window(c, owner); // the manager goes away
        xcb_flush(c);
        QVERIFY(!Compositor::isCompositing());
    }

    void blurBehindIsAskedForAndTakenBack()
    {
        QWindow window;
        window.resize(200, 100);
        // create gives the window a native ID to read properties from, without showing it.
        window.create();
        QVERIFY(!hasProperty(&window, "_KDE_NET_WM_BLUR_BEHIND_REGION"));
        QVERIFY(Compositor::setBlurBehind(&window, true));
        QVERIFY(hasProperty(&window, "_KDE_NET_WM_BLUR_BEHIND_REGION"));
        QVERIFY(Compositor::setBlurBehind(&window, false));
        QVERIFY(!hasProperty(&window, "_KDE_NET_WM_BLUR_BEHIND_REGION"));
        QVERIFY(!Compositor::setBlurBehind(nullptr, true));
    }
};

QTEST_MAIN(TestCompositor)
#include "tst_compositor.moc"
