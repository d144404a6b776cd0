// connection.cpp - SDL's X connection around the loop's sleep (connection.h).

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

#include "winapi/display/x11/x11.h"
#include "winapi/display/x11/state.h"

void UseConnectionOf(SDL_Window* window) {
    X11ConnectionState& connection = x11.connection;
    connection = X11ConnectionState{};  // and a pump is due
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) return;
    if (info.subsystem == SDL_SYSWM_X11) connection.fd = XConnectionNumber(info.info.x11.display);
}

int ConnectionFd() { return x11.connection.fd; }

// The display hung up: SDL will not notice until its next request fails.
void ForgetConnectionFd() { x11.connection.fd = -1; }

void NotePumpDue() { x11.connection.pumpDue = true; }

bool TakePumpDue() {
    X11ConnectionState& connection = x11.connection;
    const bool due = connection.pumpDue || connection.fd < 0;
    connection.pumpDue = false;
    return due;
}
