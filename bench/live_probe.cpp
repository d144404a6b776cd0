// live_probe.cpp - what bench/live.sh cannot see from /proc: pictures as the X server shows
// them, and a yardstick for the machine.
//
//   live_probe first-picture START_NS   waits for the first picture in pavo's window and prints
//                                       the milliseconds since START_NS (date +%s%N)
//   live_probe frames SECONDS           counts the pictures pavo's window shows in SECONDS
//   live_probe cover SECONDS            covers the whole screen with a window of its own for
//                                       SECONDS, as another program's full-screen window would
//   live_probe memset WxH               the median time of one memset of a WxH frame buffer
//   live_probe literal WxH              the median time of one frame composed by its literal
//                                       steps (the tests' reference model) at WxH: the unit the
//                                       live program's cost per shown frame is given in
//
// A picture is a burst of damage to the window (X DAMAGE extension): the requests of one paint
// reach the server within a millisecond or two, while paints come a timer tick apart. pavo's
// window is the first of class PavoClass. Each mode
// prints one line; failures print one line on stderr and exit with 2.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "geometry/hypercube.h"
#include "tests/support/reference_model.h"
#include "tests/support/pixels.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "live_probe: %s\n", what);
    return 2;
}

int64_t NowNs() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The top-level window of class PavoClass, or 0.
Window FindPavo(Display* display, Window under) {
    XClassHint hint;
    if (XGetClassHint(display, under, &hint)) {
        const bool found = hint.res_class != nullptr && std::strcmp(hint.res_class, "PavoClass") == 0;
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (found) return under;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && found == 0; ++i) found = FindPavo(display, children[i]);
        if (children != nullptr) XFree(children);
    }
    return found;
}

// Damage events of pavo's window; false when there is no window within `timeoutMs`.
bool WatchPavo(Display* display, int damageEvent, int64_t timeoutMs, Damage& damage) {
    const int64_t deadline = NowNs() + timeoutMs * 1000000;
    Window window = 0;
    while ((window = FindPavo(display, DefaultRootWindow(display))) == 0) {
        if (NowNs() > deadline) return false;
        XSync(display, False);
    }
    (void)damageEvent;
    // One event each time the window's damage becomes non-empty, taken away at once: a paint
    // of many requests costs the server one event or two, not one for each rectangle.
    damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    return true;
}

// Waits up to `timeoutMs` for the next damage event; its arrival time, or -1.
int64_t NextDamage(Display* display, int damageEvent, int64_t timeoutMs) {
    const int64_t deadline = NowNs() + timeoutMs * 1000000;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) {
                XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent&>(event).damage, None, None);
                XFlush(display);
                return NowNs();
            }
        }
        const int64_t left = (deadline - NowNs()) / 1000000;
        if (left <= 0) return -1;
        pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

// Frames 101 to 131 of a run, each by the literal steps: past the first frames' small figure.
int LiteralMedian(const char* size) {
    int width = 0, height = 0;
    if (std::sscanf(size, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) return Fail("literal wants WxH");
    InitHypercube(width);
    ReferenceRun run = MakeReferenceRun(width, height);
    for (int i = 0; i < 100; ++i) ReferenceAdvance(run);
    std::vector<int64_t> times;
    for (int i = 0; i < 31; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ReferenceRender(run);
        asm volatile("" : : "r"(run.canvas.pixels.data()) : "memory");
        times.push_back(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
        ReferenceAdvance(run);
    }
    std::nth_element(times.begin(), times.begin() + 15, times.end());
    std::printf("%lld\n", static_cast<long long>(times[15]));
    return 0;
}

int MemsetMedian(const char* size) {
    int width = 0, height = 0;
    if (std::sscanf(size, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) return Fail("memset wants WxH");
    const size_t bytes = DibRowLength(width) * size_t(height);
    std::vector<unsigned char> buffer(bytes, 1);
    std::vector<int64_t> times;
    for (int i = 0; i < 201; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memset(buffer.data(), i & 0xFF, bytes);
        asm volatile("" : : "r"(buffer.data()) : "memory");
        times.push_back(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + 100, times.end());
    std::printf("%lld\n", static_cast<long long>(times[100]));
    return 0;
}

// A window over the whole screen for `seconds`, mapped last and so above pavo's with no window
// manager; override-redirect, so that one would not move it either.
int Cover(const char* seconds) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return Fail("no X display");
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x3366CC;
    const Window root = DefaultRootWindow(display);
    const Window cover = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(DisplayWidth(display, 0)),
                                       static_cast<unsigned>(DisplayHeight(display, 0)), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    const timespec span = {static_cast<time_t>(std::atof(seconds)), 0};
    nanosleep(&span, nullptr);
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "cover") == 0) return Cover(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "memset") == 0) return MemsetMedian(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "literal") == 0) return LiteralMedian(argv[2]);
    if (argc != 3 || (std::strcmp(argv[1], "first-picture") != 0 && std::strcmp(argv[1], "frames") != 0)) {
        return Fail(
            "usage: live_probe first-picture START_NS | frames SECONDS | cover SECONDS | memset WxH | "
            "literal WxH");
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return Fail("no X display");
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError))
        return Fail("the X server has no DAMAGE extension");
    Damage damage = 0;
    if (std::strcmp(argv[1], "first-picture") == 0) {
        // Every window made from now on is watched from its creation, before it can be drawn
        // in; the first damage to the one of class PavoClass is the first picture.
        const int64_t start = std::atoll(argv[2]);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows that went at once
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
        const int64_t deadline = NowNs() + int64_t(10) * 1000000000;
        while (NowNs() < deadline) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify) {
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
                XFlush(display);
            } else if (event.type == damageEvent + XDamageNotify) {
                const int64_t at = NowNs();
                const Drawable drawable = reinterpret_cast<XDamageNotifyEvent&>(event).drawable;
                if (FindPavo(display, drawable) == drawable) {
                    std::printf("%lld\n", static_cast<long long>((at - start) / 1000000));
                    return 0;
                }
            }
        }
        return Fail("no picture in pavo's window");
    }
    const double seconds = std::atof(argv[2]);
    if (!WatchPavo(display, damageEvent, 10000, damage)) return Fail("no pavo window");
    const int64_t end = NowNs() + static_cast<int64_t>(seconds * 1e9);
    int pictures = 0;
    int64_t last = 0;
    for (int64_t now = NowNs(); now < end; now = NowNs()) {
        const int64_t at = NextDamage(display, damageEvent, (end - now) / 1000000 + 1);
        if (at < 0) break;
        if (at - last > 5000000) ++pictures;  // more than 5 ms after the last damage: a new picture
        last = at;
    }
    std::printf("%d\n", pictures);
    return 0;
}
