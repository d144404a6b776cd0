// foreign.cpp - X windows the layer did not create: the ones a screensaver draws into, watched on
// the layer's own connection (own_connection.cpp).
//
// XScreenSaver gives a hack one window to draw in (or the root window). The display answers its
// size from the X server, draws into it through SDL (SDL_CreateWindowFrom, see window.cpp)
// and watches it: when it is destroyed the display reports kWindowGone, when it changes size
// kResized, and when the server exposes it (it was mapped after pavo began, or uncovered)
// kExposed, so that nothing the window showed before pavo's picture stays on screen. Requests to
// a window that has gone fail with X errors; those are expected and kept quiet (errors.cpp).
//
// Error convention: calls that open the connection return false with the display's error set.

#include <X11/Xlib.h>

#include "winapi/display/events.h"
#include "winapi/display/x11/state.h"
#include "winapi/display/x11/x11.h"

namespace {

Display* OwnConnection() { return OwnX11Connection(); }

}  // namespace

bool ForeignWindowErrored(unsigned long id) {
    ForeignWatch& foreign = x11.foreign;
    if (foreign.window == 0 || id != foreign.window) return false;
    foreign.gone = true;
    return true;
}

unsigned long X11RootWindow() {
    if (OwnX11Connection() == nullptr) return 0;
    return DefaultRootWindow(OwnConnection());
}

bool X11ForeignWindowSize(unsigned long window, int& width, int& height, bool* inputOnly) {
    if (OwnX11Connection() == nullptr) return false;
    // The window asked about is, for this one request, the one an error is expected for; what
    // is watched stays as it was.
    ForeignWatch& foreign = x11.foreign;
    const unsigned long watched = foreign.window;
    const bool watchedGone = foreign.gone;
    foreign.window = window;
    foreign.gone = false;
    XWindowAttributes attributes;
    const bool known = XGetWindowAttributes(OwnConnection(), window, &attributes) != 0 && !foreign.gone;
    foreign.window = watched;
    foreign.gone = watchedGone;
    if (!known) return false;
    width = attributes.width;
    height = attributes.height;
    if (inputOnly != nullptr) *inputOnly = attributes.c_class == InputOnly;
    return true;
}

bool WatchForeignWindow(unsigned long window, int width, int height) {
    if (OwnX11Connection() == nullptr) return false;
    ForeignWatch& foreign = x11.foreign;
    foreign.window = window;
    foreign.gone = false;
    foreign.width = width;
    foreign.height = height;
    // Another client (the screensaver) may listen for the same events: each client has its own
    // mask, so this takes nothing from it. Whether it can be seen comes on the same mask.
    XSelectInput(OwnConnection(), foreign.window, StructureNotifyMask | ExposureMask | VisibilityChangeMask);
    XSync(OwnConnection(), False);
    return !foreign.gone;
}

void ForgetForeignWindow() {
    ForeignWatch& foreign = x11.foreign;
    if (x11.own.connection != nullptr && foreign.window != 0 && !foreign.gone) {
        XSelectInput(OwnConnection(), foreign.window, NoEventMask);
        XSync(OwnConnection(), False);
    }
    foreign.window = 0;
    foreign.gone = false;
    foreign.goneReported = false;
}

void TakeForeignWindowEvent(const _XEvent& event) {
    ForeignWatch& foreign = x11.foreign;
    if (foreign.window == 0) return;
    if (event.type == Expose && event.xexpose.window == foreign.window && event.xexpose.count == 0) {
        DisplayEvent exposed;
        exposed.kind = DisplayEventKind::kExposed;
        PushDisplayEvent(exposed);
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == foreign.window) {
        foreign.gone = true;
    } else if (event.type == ConfigureNotify && event.xconfigure.window == foreign.window &&
               (event.xconfigure.width != foreign.width || event.xconfigure.height != foreign.height)) {
        foreign.width = event.xconfigure.width;
        foreign.height = event.xconfigure.height;
        ForeignWindowResized(foreign.width, foreign.height);
    }
}

void ReportForeignWindowGone() {
    // The window drawn into is gone (an event, or an error about it): so is the display window,
    // as a child goes with its parent.
    ForeignWatch& foreign = x11.foreign;
    if (foreign.gone && !foreign.goneReported && foreign.window != 0) {
        foreign.goneReported = true;
        DisplayEvent gone;
        gone.kind = DisplayEventKind::kWindowGone;
        PushDisplayEvent(gone);
    }
}
