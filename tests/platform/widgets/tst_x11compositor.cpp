// Runs on a real X server (xvfb-run), where no compositing manager runs
// unless the test plays one, and nothing blurs unless the test announces
// it on the root window as KWin's blur effect does.
#include "platform/widgets/X11Compositor.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char *name, bool onlyIfExists = false)
{
    auto *reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), onlyIfExists, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return result;
}

bool hasProperty(xcb_window_t window, const char *name)
{
    const xcb_atom_t a = atom(name, true);
    if (a == XCB_ATOM_NONE)
        return false;
    auto *reply = xcb_get_property_reply(connection(), xcb_get_property(connection(), 0, window, a, XCB_ATOM_ANY, 0, 16),
                                         nullptr);
    const bool present = reply && reply->type != XCB_ATOM_NONE;
    std::free(reply);
    return present;
}

// Plays a compositing manager: owns "_NET_WM_CM_S0" while it lives.
class Manager
{
public:
    Manager()
    {
        m_owner = xcb_generate_id(connection());
        xcb_create_window(connection(), XCB_COPY_FROM_PARENT, m_owner, root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection(), m_owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(connection());
    }
    ~Manager()
    {
        xcb_destroy_window(connection(), m_owner); // the manager goes away
        xcb_flush(connection());
    }

private:
    xcb_window_t m_owner = 0;
};

// Announces or withdraws the blur effect on the root window.
void announceBlur(bool on)
{
    const xcb_atom_t blur = atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
    if (on)
        xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, root(), blur, XCB_ATOM_CARDINAL, 32, 0, nullptr);
    else
        xcb_delete_property(connection(), root(), blur);
    xcb_flush(connection());
}

} // namespace

class TestX11Compositor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
    }

    void compositingFollowsTheManagerSelectionLive()
    {
        X11Compositor compositor;
        QSignalSpy changed(&compositor, &Compositor::changed);
        QVERIFY(!compositor.isCompositing()); // bare Xvfb
        QVERIFY(compositor.blurMayAppear());
        {
            Manager manager;
            QTRY_VERIFY(compositor.isCompositing());
            QCOMPARE(changed.count(), 1);
        }
        QTRY_VERIFY(!compositor.isCompositing());
        QCOMPARE(changed.count(), 2);
    }

    // A compositor is not a blurring one: asking for blur neither succeeds
    // nor makes the blur atom appear (whose mere existence other clients
    // might take for the effect).
    void compositorWithoutBlurIsNotTakenForOne()
    {
        X11Compositor compositor;
        Manager manager;
        QTRY_VERIFY(compositor.isCompositing());
        QVERIFY(!compositor.blursBehindWindows());
        QWindow window;
        window.resize(200, 100);
        window.create();
        QVERIFY(!compositor.setBlurBehind(&window, true));
        QCOMPARE(atom("_KDE_NET_WM_BLUR_BEHIND_REGION", true), xcb_atom_t(XCB_ATOM_NONE));
        QVERIFY(!hasProperty(xcb_window_t(window.winId()), "_KDE_NET_WM_BLUR_BEHIND_REGION"));
    }

    void blurFollowsTheRootAnnouncementLive()
    {
        X11Compositor compositor;
        QSignalSpy changed(&compositor, &Compositor::changed);
        QWindow window;
        window.resize(200, 100);
        window.create();
        {
            Manager manager;
            QTRY_VERIFY(compositor.isCompositing());
            announceBlur(true);
            QTRY_VERIFY(compositor.blursBehindWindows());
            QVERIFY(compositor.setBlurBehind(&window, true));
            QVERIFY(hasProperty(xcb_window_t(window.winId()), "_KDE_NET_WM_BLUR_BEHIND_REGION"));
            QVERIFY(compositor.setBlurBehind(&window, false));
            QVERIFY(!hasProperty(xcb_window_t(window.winId()), "_KDE_NET_WM_BLUR_BEHIND_REGION"));

            announceBlur(false); // the effect is switched off
            QTRY_VERIFY(!compositor.blursBehindWindows());
            QVERIFY(compositor.isCompositing());
            announceBlur(true);
            QTRY_VERIFY(compositor.blursBehindWindows());
        }
        // The manager stops with the announcement left behind: nothing blurs.
        QTRY_VERIFY(!compositor.isCompositing());
        QVERIFY(!compositor.blursBehindWindows());
        QVERIFY(changed.count() >= 5);
        QVERIFY(!compositor.setBlurBehind(nullptr, true));
        announceBlur(false);
    }
};

QTEST_MAIN(TestX11Compositor)
#include "tst_x11compositor.moc"
