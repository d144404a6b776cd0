// connection.cpp - SDL's X connection around the loop's sleep (connection.h).
#include "winapi/display/connection.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

#include "winapi/display/display_state.h"

void UseConnectionOf(SDL_Window* window) {
    SdlConnection& connection = display.connection;
    connection = SdlConnection{};  // and a pump is due
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) return;
    if (info.subsystem == SDL_SYSWM_X11) connection.fd = XConnectionNumber(info.info.x11.display);
}

int ConnectionFd() { return display.connection.fd; }

// The display hung up: SDL will not notice until its next request fails.
void ForgetConnectionFd() { display.connection.fd = -1; }

void NotePumpDue() { display.connection.pumpDue = true; }

bool TakePumpDue() {
    SdlConnection& connection = display.connection;
    const bool due = connection.pumpDue || connection.fd < 0;
    connection.pumpDue = false;
    return due;
}
