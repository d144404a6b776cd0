// driver.cpp - the X11 back end's table of operations (driver.h).
#include "winapi/display/x11/x11.h"

#include "winapi/display/driver.h"

// The three null drawing entries go together: this back end offers a window image through image
// and shows it with present, so it takes no rows or fills directly. Cover numbers returned by
// openCover are what showCover and closeCover expect. Designated initializers must keep the order
// in which DisplayDriver declares its members.
const DisplayDriver kX11Driver = {
    .name = "x11",
    .namedBy = "DISPLAY",
    .reachable = X11Reachable,
    .start = X11Start,
    .shutdown = X11Shutdown,
    .screenSize = X11ScreenSize,
    .monitors = X11Monitors,
    .openWindow = X11OpenWindow,
    .closeWindow = X11CloseWindow,
    .showWindow = X11ShowWindow,
    .windowShown = X11WindowShown,
    .windowSeen = X11WindowSeen,
    .pointer = X11Pointer,
    .rootWindow = X11RootWindow,
    .foreignWindowSize = X11ForeignWindowSize,
    .openCover = X11OpenCover,
    .showCover = X11ShowCover,
    .closeCover = X11CloseCover,
    .image = X11WindowImage,
    .present = X11Present,
    .takesDrawing = nullptr,
    .copyRows = nullptr,
    .fillArea = nullptr,
    .pump = X11Pump,
    .wait = X11Wait,
    .createCursor = X11CreateCursor,
    .destroyCursor = X11DestroyCursor,
    .setCursor = X11SetCursor,
    .reset = X11Reset,
};
