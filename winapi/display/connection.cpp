// connection.cpp - SDL's display connection around the loop's sleep (connection.h).
#include "winapi/display/connection.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <wayland-client.h>

#include <cstring>

#include "winapi/display/display_state.h"

namespace {

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kSeatListener = {OnGlobal, OnGlobalRemove};

}  // namespace

bool WaylandOffersSeat() {
    wl_display* connection = wl_display_connect(nullptr);
    if (connection == nullptr) return true;  // unreachable: SDL's own start will say so and move on
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(connection);
    wl_registry_add_listener(registry, &kSeatListener, &seat);
    wl_display_roundtrip(connection);
    wl_registry_destroy(registry);
    wl_display_disconnect(connection);
    return seat;
}

void UseConnectionOf(SDL_Window* window) {
    SdlConnection& connection = display.connection;
    connection = SdlConnection{};  // and a pump is due
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) return;
    if (info.subsystem == SDL_SYSWM_X11) connection.fd = XConnectionNumber(info.info.x11.display);
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
        connection.display = info.info.wl.display;
        connection.fd = wl_display_get_fd(connection.display);
    }
}

int ConnectionFd() { return display.connection.fd; }

// The display hung up: SDL will not notice until its next request fails.
void ForgetConnectionFd() { display.connection.fd = -1; }

bool BeginConnectionWait() {
    SdlConnection& connection = display.connection;
    if (connection.display == nullptr || connection.reading) return true;
    if (wl_display_prepare_read(connection.display) != 0) return false;  // SDL's next pump dispatches them
    connection.reading = true;
    // Requests still buffered would never reach the compositor while we sleep. A full socket
    // (EAGAIN) sends the rest later; a failed one shows in the connection's error.
    wl_display_flush(connection.display);
    return true;
}

void EndConnectionWait(bool readable) {
    SdlConnection& connection = display.connection;
    if (!connection.reading) return;
    connection.reading = false;
    if (readable) {
        wl_display_read_events(connection.display);
    } else {
        wl_display_cancel_read(connection.display);
    }
}

void NotePumpDue() { display.connection.pumpDue = true; }

bool TakePumpDue() {
    SdlConnection& connection = display.connection;
    // SDL's Wayland driver makes a held key's repeats itself, as it is pumped, with nothing on the
    // connection to wake for: there it is pumped every time.
    const bool due = connection.pumpDue || connection.fd < 0 || connection.display != nullptr;
    connection.pumpDue = false;
    return due;
}

void CheckWaylandConnection() {
    if (display.connection.display != nullptr && wl_display_get_error(display.connection.display) != 0) {
        DisplayLost("the connection to the compositor");
    }
}
