// foreign_window.cpp - X windows the layer did not create: the ones a screensaver draws into.
//
// XScreenSaver gives a hack one window to draw in (or the root window); a handle the host got on
// its command line is such a window's id. The layer answers GetClientRect for it
// from the X server, draws into it through SDL (SDL_CreateWindowFrom, see window.cpp), and
// watches it on a connection of its own: when it is destroyed the layer's window goes too (the
// host then ends, as a Win32 child ends with its parent), when it changes size the window gets
// WM_SIZE, and when the server exposes it (it was mapped after pavo began, or uncovered) the
// whole window image is shown again, so that nothing the window showed before pavo's picture
// stays on screen. Requests to a window that has gone fail with X errors; those are expected and
// kept quiet instead of ending the process with Xlib's report.
//
// Differs from Win32: only X11, and the "child" is the parent itself, so it always covers the
// parent's client area. Depends on Xlib.
#include "winapi/layer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

Display* OwnConnection() { return static_cast<Display*>(layer.foreignDisplay); }

bool OpenConnection() {
    if (layer.foreignDisplay != nullptr) return true;
    Display* display = nullptr;
    const std::string printed = CatchStandardError([&display] { display = XOpenDisplay(nullptr); });
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        std::string text = name == nullptr || *name == '\0' ? std::string("DISPLAY is not set: there is no X display")
                                                             : std::string("cannot open the X display '") + name + "'";
        if (!printed.empty()) text += ": " + printed;
        FailWith(ERROR_NOT_SUPPORTED, text.c_str());
        return false;
    }
    if (!printed.empty()) std::fprintf(stderr, "%s\n", printed.c_str());
    layer.foreignDisplay = display;
    InstallXErrorHandler();
    return true;
}

// The primary monitor's size, as Windows' primary screen: the primary output's CRTC, or the
// first connected output's when none is marked primary.
bool PrimaryMonitorSize(Display* display, int& width, int& height) {
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) return false;
    const RROutput primary = XRRGetOutputPrimary(display, root);
    bool found = false;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (int i = 0; i < resources->noutput && !found; ++i) {
            if (pass == 0 && resources->outputs[i] != primary) continue;
            XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
            if (output != nullptr && output->connection == RR_Connected && output->crtc != 0) {
                XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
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

}  // namespace

void WatchScreenChanges() {
    if (layer.randrEventBase >= 0 || !OpenConnection()) return;
    int errorBase = 0;
    if (!XRRQueryExtension(OwnConnection(), &layer.randrEventBase, &errorBase)) {
        layer.randrEventBase = -1;
        return;
    }
    XRRSelectInput(OwnConnection(), DefaultRootWindow(OwnConnection()), RRScreenChangeNotifyMask);
    XFlush(OwnConnection());
}

HWND GetDesktopWindow() {
    layer.needX11 = true;  // only X11 has a root window to draw in
    if (!OpenConnection()) return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(DefaultRootWindow(OwnConnection())));
}

// Errors about the foreign window mean it is gone (or never was).
bool TakeForeignWindowError(unsigned long resource, int errorCode) {
    if (layer.foreignWindow == 0 || resource != layer.foreignWindow ||
        (errorCode != BadWindow && errorCode != BadDrawable)) {
        return false;
    }
    layer.foreignGone = true;
    return true;
}

bool IsForeignWindow(HWND hwnd) { return hwnd != nullptr && hwnd != &layer.window; }

unsigned long ForeignWindowId(HWND hwnd) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hwnd)); }

bool ForeignWindowSize(HWND hwnd, int& width, int& height, bool* inputOnly) {
    if (!OpenConnection()) return false;
    const unsigned long id = ForeignWindowId(hwnd);
    // The window asked about is, for this one request, the one an error is expected for; what
    // is watched stays as it was.
    const unsigned long watched = layer.foreignWindow;
    const bool watchedGone = layer.foreignGone;
    layer.foreignWindow = id;
    layer.foreignGone = false;
    XWindowAttributes attributes;
    const bool known = XGetWindowAttributes(OwnConnection(), id, &attributes) != 0 && !layer.foreignGone;
    layer.foreignWindow = watched;
    layer.foreignGone = watchedGone;
    if (!known) return false;
    width = attributes.width;
    height = attributes.height;
    if (inputOnly != nullptr) *inputOnly = attributes.c_class == InputOnly;
    return true;
}

bool WatchForeignWindow(HWND hwnd, int width, int height) {
    if (!OpenConnection()) return false;
    layer.foreignWindow = ForeignWindowId(hwnd);
    layer.foreignGone = false;
    layer.foreignWidth = width;
    layer.foreignHeight = height;
    // Another client (the screensaver) may listen for the same events: each client has its own
    // mask, so this takes nothing from it.
    XSelectInput(OwnConnection(), layer.foreignWindow, StructureNotifyMask | ExposureMask);
    XSync(OwnConnection(), False);
    return !layer.foreignGone;
}

void ForgetForeignWindow() {
    if (layer.foreignDisplay != nullptr && layer.foreignWindow != 0 && !layer.foreignGone) {
        XSelectInput(OwnConnection(), layer.foreignWindow, NoEventMask);
        XSync(OwnConnection(), False);
    }
    layer.foreignWindow = 0;
    layer.foreignGone = false;
}

int ForeignDisplayFd() { return layer.foreignDisplay != nullptr ? ConnectionNumber(OwnConnection()) : -1; }

void PumpForeignWindow() {
    if (layer.foreignDisplay == nullptr) return;
    Display* display = OwnConnection();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (layer.randrEventBase >= 0 && event.type == layer.randrEventBase + RRScreenChangeNotify) {
            XRRUpdateConfiguration(&event);
            int width = 0, height = 0;
            DisplaySize told, points;  // what GetSystemMetrics says until now
            if (PrimaryMonitorSize(display, width, height) && ScreenSizes(told, points) &&
                (width != told.width || height != told.height)) {
                layer.changedScreenWidth = width;
                layer.changedScreenHeight = height;
                if (layer.window.alive && !layer.window.foreign) {
                    QueueInput(WM_DISPLAYCHANGE, 24, static_cast<LPARAM>((height & 0xFFFF) << 16 | (width & 0xFFFF)));
                }
            }
        } else if (event.type == Expose && event.xexpose.window == layer.foreignWindow && event.xexpose.count == 0) {
            if (layer.window.alive && layer.window.foreign) PresentWholeWindow();
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == layer.foreignWindow) {
            layer.foreignGone = true;
        } else if (event.type == ConfigureNotify && event.xconfigure.window == layer.foreignWindow &&
                   (event.xconfigure.width != layer.foreignWidth || event.xconfigure.height != layer.foreignHeight)) {
            layer.foreignWidth = event.xconfigure.width;
            layer.foreignHeight = event.xconfigure.height;
            if (layer.window.alive && layer.window.foreign) {
                const LPARAM size = static_cast<LPARAM>((layer.foreignHeight & 0xFFFF) << 16 | (layer.foreignWidth & 0xFFFF));
                SendMessageA(&layer.window, WM_SIZE, 0, size);
            }
        }
    }
    // The window the layer draws into is gone: so is the layer's window, as a child goes with
    // its parent.
    if (layer.foreignGone && layer.window.alive && layer.window.foreign) DestroyWindow(&layer.window);
}

void CloseForeignConnection() {
    ForgetForeignWindow();
    if (layer.foreignDisplay != nullptr) XCloseDisplay(OwnConnection());
    layer.foreignDisplay = nullptr;
}
