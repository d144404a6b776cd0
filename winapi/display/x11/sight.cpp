// sight.cpp - whether anyone can see the window drawn in, as the X server says it on the
// layer's own connection: a window fully obscured by others (VisibilityNotify) or unmapped (its
// own unmap, an iconified window's, or a screensaver's window taken down) cannot be seen.
//
// Each client selects its own events on a window, so watching another program's window, or
// SDL's, takes nothing from the program that made it. Under a compositing manager every window
// counts as unobscured, and the window is then seen whenever it is mapped.
#include <X11/Xlib.h>

#include "winapi/display/x11/state.h"
#include "winapi/display/x11/x11.h"

void WatchSight(unsigned long window, bool selectHere) {
    SightState& sight = x11.sight;
    sight = SightState{};
    Display* connection = OwnX11Connection();
    if (connection == nullptr || window == 0) return;
    sight.window = window;
    // Another program's window is selected with the rest of what is watched of it (foreign.cpp).
    if (selectHere) XSelectInput(connection, window, VisibilityChangeMask | StructureNotifyMask);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection, window, &attributes) != 0) sight.unmapped = attributes.map_state == IsUnmapped;
    XFlush(connection);
}

void ForgetSight() { x11.sight = SightState{}; }

void TakeSightEvent(const _XEvent& event) {
    SightState& sight = x11.sight;
    if (sight.window == 0 || event.xany.window != sight.window) return;
    switch (event.type) {
        case VisibilityNotify:
            sight.obscured = event.xvisibility.state == VisibilityFullyObscured;
            break;
        case MapNotify:
            sight.unmapped = false;
            break;
        case UnmapNotify:
            sight.unmapped = true;
            break;
        default:
            break;
    }
}

bool X11WindowSeen() { return !x11.sight.obscured && !x11.sight.unmapped; }
