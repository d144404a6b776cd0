// display_connection.cpp - the display connection behind the window, around the loop's sleep.
//
// On X11 the loop sleeps on the connection's descriptor and SDL reads from it when pumped. The
// Wayland client library asks more of a program that sleeps on its descriptor: events a
// library call (a roundtrip, for one) has already read sit in the queue where poll cannot see
// them, so a read must be prepared before the sleep, and either done or given up after it. And
// where Xlib reports a lost connection through its error handler, a lost compositor shows only as
// the connection's error, which SDL turns into a quit request; the layer checks it instead and
// ends with one line, as on X11. SDL 2.26 also crashes while starting on a compositor without
// a seat (one with no input at all, as a headless weston); the layer asks first. Depends on SDL's window-system information and the Wayland
// client library.
#include "winapi/layer.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <wayland-client.h>

#include <cstring>

namespace {

wl_display* Wayland() { return static_cast<wl_display*>(layer.waylandDisplay); }

bool reading = false;  // a read is prepared: it must be ended before the next is

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

}  // namespace

bool WaylandOffersSeat() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return true;  // unreachable: SDL's own start will say so and move on
    bool seat = false;
    static const wl_registry_listener listener = {OnGlobal, OnGlobalRemove};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seat);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return seat;
}

int FindDisplayFd(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    layer.waylandDisplay = nullptr;
    if (!SDL_GetWindowWMInfo(sdlWindow, &info)) return -1;
    if (info.subsystem == SDL_SYSWM_X11) return XConnectionNumber(info.info.x11.display);
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
        layer.waylandDisplay = info.info.wl.display;
        return wl_display_get_fd(info.info.wl.display);
    }
    return -1;
}

bool BeginDisplayWait() {
    if (Wayland() == nullptr || reading) return true;
    if (wl_display_prepare_read(Wayland()) != 0) return false;  // SDL's next pump dispatches them
    reading = true;
    // Requests still buffered would never reach the compositor while we sleep. A full socket
    // (EAGAIN) sends the rest later; a failed one shows in the connection's error.
    wl_display_flush(Wayland());
    return true;
}

void EndDisplayWait(bool readable) {
    if (!reading) return;
    reading = false;
    if (Wayland() == nullptr) return;
    if (readable) {
        wl_display_read_events(Wayland());
    } else {
        wl_display_cancel_read(Wayland());
    }
}

void CheckDisplayConnection() {
    if (Wayland() != nullptr && wl_display_get_error(Wayland()) != 0) LoseDisplay("the connection to the compositor");
}
