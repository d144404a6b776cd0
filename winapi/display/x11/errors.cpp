// errors.cpp - X errors and a lost X connection as pavo reports them (errors.h).

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "winapi/display/x11/state.h"
#include "winapi/display/x11/x11.h"

namespace {

// Xlib's own handler for a lost display prints several lines and exits; a program should say
// once, plainly, what happened. Xlib allows no return from here.
int OnDisplayLost(Display*) { DisplayLost("the connection to the display"); }

bool IsAboutAWindow(int errorCode) { return errorCode == BadWindow || errorCode == BadDrawable; }

int OnXError(Display* connection, XErrorEvent* error) {
    // The watched window of another program (or one asked about) is gone, or never was; or
    // another client destroyed the layer's own.
    const bool aboutAWindow = IsAboutAWindow(error->error_code);
    if (aboutAWindow && ForeignWindowErrored(error->resourceid)) return 0;
    if (OwnWindowErrorExpected(error->resourceid, aboutAWindow)) return 0;
    char text[120] = "";
    XGetErrorText(connection, error->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: the X server refused a request: %s (request %d.%d)\n", program_invocation_short_name,
                 text, error->request_code, error->minor_code);
    std::exit(1);
}

}  // namespace

void InstallXErrorHandlers() {
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnDisplayLost);
}
