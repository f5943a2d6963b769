// Key-to-screen latency of a window: sends a key with XTest and polls the
// window's pixels with XShmGetImage until they change, a few hundred times,
// then prints the median and the 90th percentile in milliseconds.
//
//   key_latency WINDOW_ID [KEYS]
//
// The keys alternate between "x" and BackSpace, so the text ends as it
// started and the change always lands on the caret's line. Before the
// measure one "x" is typed to find that line: only a band around it is
// polled (the whole window would take longer to copy than a frame does).
// The keys are ~60 ms apart, well within the caret's blink interval, so the
// caret stays drawn and only the typed text changes the band.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Grab {
    Display *dpy = nullptr;
    Window window = 0;
    XImage *image = nullptr;
    XShmSegmentInfo shm{};
    int x = 0, y = 0;

    bool open(Display *d, Window w, int gx, int gy, int width, int height)
    {
        dpy = d;
        window = w;
        x = gx;
        y = gy;
        XWindowAttributes a;
        XGetWindowAttributes(dpy, window, &a);
        image = XShmCreateImage(dpy, a.visual, unsigned(a.depth), ZPixmap, nullptr, &shm, unsigned(width),
                                unsigned(height));
        if (!image)
            return false;
        shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(image->height), IPC_CREAT | 0600);
        if (shm.shmid < 0)
            return false;
        shm.shmaddr = image->data = static_cast<char *>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        if (!XShmAttach(dpy, &shm))
            return false;
        XSync(dpy, False);
        shmctl(shm.shmid, IPC_RMID, nullptr); // freed once both sides detach
        return true;
    }
    void close()
    {
        if (!image)
            return;
        XShmDetach(dpy, &shm);
        XDestroyImage(image);
        shmdt(shm.shmaddr);
        image = nullptr;
    }
    std::vector<char> take()
    {
        XShmGetImage(dpy, window, image, x, y, AllPlanes);
        return {image->data, image->data + size_t(image->bytes_per_line) * size_t(image->height)};
    }
    bool differs(const std::vector<char> &before)
    {
        XShmGetImage(dpy, window, image, x, y, AllPlanes);
        return std::memcmp(before.data(), image->data, before.size()) != 0;
    }
};

void key(Display *dpy, KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    XTestFakeKeyEvent(dpy, code, True, 0);
    XTestFakeKeyEvent(dpy, code, False, 0);
    XFlush(dpy);
}

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WINDOW_ID [KEYS]\n", argv[0]);
        return 2;
    }
    const Window window = Window(std::strtoul(argv[1], nullptr, 0));
    const int keys = argc > 2 ? std::atoi(argv[2]) : 300;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy || !XShmQueryExtension(dpy)) {
        std::fprintf(stderr, "no display with MIT-SHM\n");
        return 1;
    }
    int ev, er, major, minor;
    if (!XTestQueryExtension(dpy, &ev, &er, &major, &minor)) {
        std::fprintf(stderr, "no XTest\n");
        return 1;
    }
    XWindowAttributes a;
    XGetWindowAttributes(dpy, window, &a);

    // Find the caret's line: what one typed key changes.
    Grab whole;
    if (!whole.open(dpy, window, 0, 0, a.width, a.height)) {
        std::fprintf(stderr, "cannot grab the window\n");
        return 1;
    }
    const std::vector<char> before = whole.take();
    key(dpy, XK_x);
    pause(400);
    whole.take();
    int top = a.height, bottom = -1;
    const int stride = whole.image->bytes_per_line;
    for (int row = 0; row < a.height; ++row) {
        if (std::memcmp(before.data() + size_t(row) * size_t(stride), whole.image->data + size_t(row) * size_t(stride),
                        size_t(stride)) != 0) {
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    whole.close();
    key(dpy, XK_BackSpace);
    pause(400);
    if (bottom < 0) {
        std::fprintf(stderr, "a typed key changed nothing on the screen\n");
        return 1;
    }
    // The band: the changed rows (the caret's line; the footer's counts
    // may change too, further down) cut to the first 120 rows.
    bottom = std::min(bottom, top + 119);
    Grab band;
    if (!band.open(dpy, window, 0, top, a.width, bottom - top + 1)) {
        std::fprintf(stderr, "cannot grab the band\n");
        return 1;
    }

    std::vector<double> ms;
    ms.reserve(size_t(keys));
    for (int i = 0; i < keys; ++i) {
        const std::vector<char> still = band.take();
        const auto sent = Clock::now();
        key(dpy, i % 2 == 0 ? XK_x : XK_BackSpace);
        bool changed = false;
        while (Clock::now() - sent < std::chrono::milliseconds(500)) {
            if (band.differs(still)) {
                changed = true;
                break;
            }
        }
        if (changed)
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        pause(60);
    }
    band.close();
    if (keys % 2 == 1) {
        key(dpy, XK_BackSpace);
        XSync(dpy, False);
    }
    XCloseDisplay(dpy);
    if (ms.empty()) {
        std::fprintf(stderr, "no key reached the screen\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    std::printf("%zu of %d keys seen: median %.2f ms, p90 %.2f ms\n", ms.size(), keys, at(0.5), at(0.9));
    return 0;
}
