// wayland_output.cpp - the Wayland output's size as it changes, for WM_DISPLAYCHANGE.
//
// SDL 2.26 keeps display 0's mode as it was when video started: after the output's resolution
// changes it still reports the old one. The layer therefore reads the first output (SDL's display
// 0: both see the globals in the order the compositor lists them) itself, on a connection of its
// own. On SDL's connection a second binding of the output would reach SDL's surface listeners,
// which take every output object of the connection for one of theirs.
//
// Each completed description of the output whose current mode differs from the screen size
// reported until now becomes the size reported from then on, and a kScreenChanged event.
// Errors: none reach the caller; a connection that fails is closed and the watch ends (SDL's own
// connection reports a lost compositor).
#include "winapi/display/wayland_output.h"

#include <poll.h>
#include <wayland-client.h>

#include <cstring>

#include "winapi/display/display_state.h"
#include "winapi/display/screen.h"

namespace {

OutputWatch& Watch() { return display.output; }

void OnGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}

void OnMode(void*, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    Watch().width = width;
    Watch().height = height;
}

void OnScale(void*, wl_output*, int32_t factor) {
    if (factor > 0) Watch().scale = factor;
}

void OnText(void*, wl_output*, const char*) {}  // the name and description of version 4

// The description is whole: the first one only says how the output is; a mode other than the
// one reported is a change.
void OnDone(void*, wl_output*) {
    const OutputWatch& watch = Watch();
    NoteScreenChange(watch.width, watch.height, watch.scale);
}

const wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone, OnScale, OnText, OnText};

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    OutputWatch& watch = Watch();
    // Version 2 brings `done`, which says when a change is whole.
    if (watch.output != nullptr || version < 2 || std::strcmp(interface, wl_output_interface.name) != 0) return;
    watch.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(watch.output, &kOutputListener, nullptr);
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

void WatchOutputChanges() {
    OutputWatch& watch = Watch();
    if (watch.display != nullptr) return;
    watch.display = wl_display_connect(nullptr);
    if (watch.display == nullptr) return;
    watch.registry = wl_display_get_registry(watch.display);
    wl_registry_add_listener(watch.registry, &kRegistryListener, nullptr);
    // The globals, then what the output says of itself; the first description is taken as is.
    if (wl_display_roundtrip(watch.display) < 0 || wl_display_roundtrip(watch.display) < 0) StopWatchingOutputs();
}

int OutputWatchFd() { return Watch().display != nullptr ? wl_display_get_fd(Watch().display) : -1; }

void PumpOutputChanges() {
    OutputWatch& watch = Watch();
    if (watch.display == nullptr) return;
    // Reads only what has arrived: the layer's loop must not block here.
    while (wl_display_prepare_read(watch.display) != 0) wl_display_dispatch_pending(watch.display);
    pollfd ready = {wl_display_get_fd(watch.display), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
        if (wl_display_read_events(watch.display) < 0) {
            StopWatchingOutputs();
            return;
        }
    } else {
        wl_display_cancel_read(watch.display);
    }
    if (wl_display_dispatch_pending(watch.display) < 0 || (ready.revents & (POLLHUP | POLLERR)) != 0) {
        StopWatchingOutputs();
    }
}

void StopWatchingOutputs() {
    OutputWatch& watch = Watch();
    if (watch.output != nullptr) wl_output_destroy(watch.output);
    if (watch.registry != nullptr) wl_registry_destroy(watch.registry);
    if (watch.display != nullptr) wl_display_disconnect(watch.display);
    watch = OutputWatch{};
}
