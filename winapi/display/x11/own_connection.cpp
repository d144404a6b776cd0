// own_connection.cpp - the X11 back end's own connection to the X server, beside SDL's: the
// monitors RandR gives and their changes, and the events that come on it, handed to the covers
// and to the watch of another program's window (foreign.h).
//
// Error convention: calls that open the connection return false with the display's error set.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "winapi/display/display_errors.h"
#include "winapi/display/driver.h"
#include "winapi/display/x11/state.h"
#include "winapi/display/x11/x11.h"

namespace {

Display* OwnConnection() { return x11.own.connection; }

bool OpenConnection() {
    if (x11.own.connection != nullptr) return true;
    Display* connection = nullptr;
    std::string printed;
    {
        // The deadline copies standard error before it is caught, for its own line.
        const AnswerDeadline deadline(X11DisplayName(), DisplayCloseSignalEnd());
        printed = CatchStandardError([&connection] { connection = XOpenDisplay(nullptr); });
    }
    if (connection == nullptr) {
        const char* name = std::getenv("DISPLAY");
        std::string text = name == nullptr || *name == '\0' ? std::string("DISPLAY is not set: there is no X display")
                                                            : "cannot open " + X11DisplayName();
        if (!printed.empty()) text += ": " + printed;
        return DisplayFail(DisplayErrorKind::kNotSupported, text.c_str());
    }
    if (!printed.empty()) std::fprintf(stderr, "%s\n", printed.c_str());
    x11.own.connection = connection;
    InstallXErrorHandlers();
    return true;
}

// The primary monitor's size, as Windows' primary screen: the primary output's CRTC, or the
// first connected output's when none is marked primary.
bool PrimaryMonitorSize(Display* connection, int& width, int& height) {
    const Window root = DefaultRootWindow(connection);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(connection, root);
    if (resources == nullptr) return false;
    const RROutput primary = XRRGetOutputPrimary(connection, root);
    bool found = false;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (int i = 0; i < resources->noutput && !found; ++i) {
            if (pass == 0 && resources->outputs[i] != primary) continue;
            XRROutputInfo* output = XRRGetOutputInfo(connection, resources, resources->outputs[i]);
            if (output != nullptr && output->connection == RR_Connected && output->crtc != 0) {
                XRRCrtcInfo* crtc = XRRGetCrtcInfo(connection, resources, output->crtc);
                if (crtc != nullptr && crtc->width > 0 && crtc->height > 0) {
                    width = static_cast<int>(crtc->width);
                    height = static_cast<int>(crtc->height);
                    found = true;
                }
                if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
            }
            if (output != nullptr) XRRFreeOutputInfo(output);
        }
    }
    XRRFreeScreenResources(resources);
    return found;
}

// RandR's monitors in X's coordinates, the primary first (the first listed where none is
// marked), at most `capacity`; how many RandR has, 0 without RandR 1.5 or any monitor.
int RandrMonitors(Display* connection, DisplayMonitor* out, int capacity) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(connection, DefaultRootWindow(connection), True, &count);
    if (monitors == nullptr) return 0;
    int primary = 0;
    for (int i = 0; i < count; ++i) {
        if (monitors[i].primary) {
            primary = i;
            break;
        }
    }
    int listed = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count && listed < capacity; ++i) {
            if ((pass == 0) != (i == primary)) continue;
            const XRRMonitorInfo& m = monitors[i];
            out[listed].rect = DisplayRect{m.x, m.y, m.x + m.width, m.y + m.height};
            out[listed].primary = i == primary;
            out[listed].name[0] = '\0';
            if (char* name = m.name != None ? XGetAtomName(connection, m.name) : nullptr) {
                std::snprintf(out[listed].name, sizeof out[listed].name, "%s", name);
                XFree(name);
            }
            ++listed;
        }
    }
    XRRFreeMonitors(monitors);
    return count;
}

// Whether the monitors differ from those last seen, which they then become.
bool MonitorsChanged(Display* connection) {
    OwnConnectionState& own = x11.own;
    DisplayMonitor now[kMaxWatchedMonitors];
    const int total = RandrMonitors(connection, now, kMaxWatchedMonitors);
    const int count = std::min(total, kMaxWatchedMonitors);
    bool same = count == own.monitorCount && total == own.monitorTotal;
    for (int i = 0; i < count && same; ++i) {
        const DisplayRect& a = now[i].rect;
        const DisplayRect& b = own.monitors[i].rect;
        same = a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    for (int i = 0; i < count; ++i) own.monitors[i] = now[i];
    own.monitorCount = count;
    own.monitorTotal = total;
    return !same;
}

}  // namespace

_XDisplay* OwnX11Connection() { return OpenConnection() ? OwnConnection() : nullptr; }

int X11RandrMonitors(DisplayMonitor* monitors, int capacity) {
    if (!OpenConnection()) return 0;
    const int count = RandrMonitors(OwnConnection(), monitors, capacity);
    if (count == 0) return 0;
    const int originX = monitors[0].rect.left, originY = monitors[0].rect.top;
    for (int i = 0; i < std::min(count, capacity); ++i) {
        DisplayRect& r = monitors[i].rect;
        r = DisplayRect{r.left - originX, r.top - originY, r.right - originX, r.bottom - originY};
    }
    return count;
}

bool X11PrimaryOrigin(int& x, int& y) {
    // Asked for each pointer position: while RandR is watched, the monitors it last gave are the
    // ones there are (each change reaches them before anyone hears of it), with no round trip.
    const OwnConnectionState& own = x11.own;
    if (own.randrEventBase >= 0 && own.monitorCount > 0) {
        x = own.monitors[0].rect.left;
        y = own.monitors[0].rect.top;
        return true;
    }
    DisplayMonitor primary;
    if (!OpenConnection() || RandrMonitors(OwnConnection(), &primary, 1) == 0) return false;
    x = primary.rect.left;
    y = primary.rect.top;
    return true;
}

void WatchScreenChanges() {
    OwnConnectionState& own = x11.own;
    if (own.randrEventBase >= 0 || !OpenConnection()) return;
    int errorBase = 0;
    if (!XRRQueryExtension(OwnConnection(), &own.randrEventBase, &errorBase)) {
        own.randrEventBase = -1;
        return;
    }
    // A monitor added, moved or made the primary changes a CRTC or an output, not always the
    // screen's size.
    XRRSelectInput(OwnConnection(), DefaultRootWindow(OwnConnection()),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    MonitorsChanged(OwnConnection());  // the monitors as they are at the start
    NoteScreenReported();
    XFlush(OwnConnection());
}

bool X11NoMonitorLit() {
    int major = 0, minor = 0;
    if (!OpenConnection() || !XRRQueryVersion(OwnConnection(), &major, &minor)) return false;
    // Before RandR 1.5 there are no monitors to count.
    if (major < 1 || (major == 1 && minor < 5)) return false;
    DisplayMonitor first;
    return RandrMonitors(OwnConnection(), &first, 1) == 0;
}

int OwnConnectionFd() { return x11.own.connection != nullptr ? ConnectionNumber(OwnConnection()) : -1; }

void PumpOwnConnection() {
    OwnConnectionState& own = x11.own;
    if (own.connection == nullptr) return;
    Display* connection = OwnConnection();
    bool randrChanged = false;
    while (XPending(connection) > 0) {
        XEvent event;
        XNextEvent(connection, &event);
        if (own.randrEventBase >= 0 &&
            (event.type == own.randrEventBase + RRScreenChangeNotify || event.type == own.randrEventBase + RRNotify)) {
            XRRUpdateConfiguration(&event);
            randrChanged = true;
        } else if (!TakeCoverEvent(event)) {
            TakeSightEvent(event);
            TakeForeignWindowEvent(event);
        }
    }
    // One look at the monitors for all of RandR's events in a row.
    if (randrChanged) {
        int width = 0, height = 0;
        const bool monitorsChanged = MonitorsChanged(connection);
        if (PrimaryMonitorSize(connection, width, height)) NoteScreenChange(width, height, monitorsChanged);
        if (monitorsChanged) FollowPrimaryMonitor();
    }
    ReportForeignWindowGone();
}

void CloseOwnConnection() {
    X11CloseCovers();
    ForgetForeignWindow();
    ForgetSight();
    if (x11.own.connection != nullptr) XCloseDisplay(OwnConnection());
    x11.own = OwnConnectionState{};
}
