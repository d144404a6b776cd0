// connection.cpp - the Wayland back end's connection: the compositor's globals, the loop's sleep
// on the connection, and the back end's table. Its outputs are outputs.cpp's.
//
// Error convention as display.h. A connection that fails while running ends the process with one
// line (LoseConnection); what libwayland would print of it goes nowhere.
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "winapi/display/descriptor_wait.h"
#include "winapi/display/display_errors.h"
#include "winapi/display/driver.h"
#include "winapi/display/events.h"
#include "winapi/display/wayland/layout.h"
#include "winapi/display/wayland/wayland.h"

// Holds one connection from connect to disconnect in a shared state, `wayland`, which the covers
// use too. Start binds what the registry lists through OnGlobal and waits for the first answers.
// Output events gather in `pending`, and OnDone moves them to `current`, which Monitors,
// MeasureOutput and OutputRect read; ReportPrimary turns a change of that into a screen event.
// Around each sleep the loop calls BeginWait and then EndWait, which at most queue what arrived,
// while Pump runs the listeners. `reading` marks a prepared read, and it must be ended before
// another begins.
WaylandState wayland;

namespace {

// --- Globals -----------------------------------------------------------------------------------

void OnPing(void*, xdg_wm_base* wmBase, uint32_t serial) { xdg_wm_base_pong(wmBase, serial); }

const xdg_wm_base_listener kWmBaseListener = {.ping = OnPing};

// Binds at the lower of the two versions: asking for more than is offered is a protocol error, and
// more than wanted could bring events the listeners have no entry for. Wanted 3 and offered 5
// gives 3, offered 2 gives 2.
template <typename T>
T* Bind(uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(wayland.registry, name, interface, offered < wanted ? offered : wanted));
}

// The null tests make the first global of a kind the one that is used; a second falls through the
// chain and is ignored. Outputs are the exception, each being added.
void OnGlobal(void*, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
    const auto is = [interface](const wl_interface& which) { return std::strcmp(interface, which.name) == 0; };
    if (is(wl_compositor_interface) && wayland.compositor == nullptr) {
        wayland.compositor = Bind<wl_compositor>(name, &wl_compositor_interface, version, 4);
    } else if (is(wl_shm_interface) && wayland.shm == nullptr) {
        wayland.shm = Bind<wl_shm>(name, &wl_shm_interface, version, 1);
    } else if (is(xdg_wm_base_interface) && wayland.wmBase == nullptr) {
        wayland.wmBase = Bind<xdg_wm_base>(name, &xdg_wm_base_interface, version, 1);
        xdg_wm_base_add_listener(wayland.wmBase, &kWmBaseListener, nullptr);
    } else if (is(wp_viewporter_interface) && wayland.viewporter == nullptr) {
        wayland.viewporter = Bind<wp_viewporter>(name, &wp_viewporter_interface, version, 1);
    } else if (is(zxdg_output_manager_v1_interface) && wayland.outputManager == nullptr) {
        wayland.outputManager = Bind<zxdg_output_manager_v1>(name, &zxdg_output_manager_v1_interface, version, 3);
        // Outputs listed before the manager could not ask for their logical place yet, so they do
        // it now.
        for (WaylandOutput& output : wayland.outputs) {
            if (output.output != nullptr) WatchLogicalPlace(output);
        }
    } else if (is(zwlr_layer_shell_v1_interface) && wayland.layerShell == nullptr) {
        wayland.layerShell = Bind<zwlr_layer_shell_v1>(name, &zwlr_layer_shell_v1_interface, version, 3);
    } else if (is(wl_seat_interface) && wayland.seat == nullptr) {
        BindSeat(name, version);
    } else if (is(wl_output_interface) && version >= 2) {  // 2 brings `done`
        AddOutput(name, version);
    }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t name) { RemoveOutput(name); }

const wl_registry_listener kRegistryListener = {.global = OnGlobal, .global_remove = OnGlobalRemove};

// libwayland's own lines (a protocol error, a failed connection) would come before, or in place
// of, pavo's one line.
void Quiet(const char*, va_list) {}

// Objects go before the connection they belong to, since destroying a proxy needs its display.
// Each pointer is tested because FailStart comes here with whatever had been bound by then,
// perhaps nothing. The fresh state at the end lets Start connect anew.
void Disconnect() {
    ReleaseSeat();
    for (WaylandOutput& output : wayland.outputs) {
        if (output.output != nullptr) ForgetOutput(output);
    }
    if (wayland.layerShell != nullptr) zwlr_layer_shell_v1_destroy(wayland.layerShell);
    if (wayland.outputManager != nullptr) zxdg_output_manager_v1_destroy(wayland.outputManager);
    if (wayland.viewporter != nullptr) wp_viewporter_destroy(wayland.viewporter);
    if (wayland.wmBase != nullptr) xdg_wm_base_destroy(wayland.wmBase);
    if (wayland.shm != nullptr) wl_shm_destroy(wayland.shm);
    if (wayland.compositor != nullptr) wl_compositor_destroy(wayland.compositor);
    if (wayland.registry != nullptr) wl_registry_destroy(wayland.registry);
    if (wayland.display != nullptr) wl_display_disconnect(wayland.display);
    wayland = WaylandState{};
}

bool FailStart(const char* text) {
    Disconnect();
    return DisplayFail(DisplayErrorKind::kNotSupported, text);
}

// --- The back end's operations -----------------------------------------------------------------

bool Reachable() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    // A relative WAYLAND_DISPLAY names a socket in XDG_RUNTIME_DIR.
    return name != nullptr && *name != '\0' && (name[0] == '/' || (runtimeDir != nullptr && *runtimeDir != '\0'));
}

// The display libwayland connects to, for messages: WAYLAND_SOCKET, a connection handed over
// already, comes before WAYLAND_DISPLAY.
std::string DisplayName() {
    const char* socket = std::getenv("WAYLAND_SOCKET");
    if (socket != nullptr && *socket != '\0') return std::string("the Wayland display on WAYLAND_SOCKET=") + socket;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return std::string("the Wayland display '") + (name != nullptr && *name != '\0' ? name : "wayland-0") + "'";
}

bool Start() {
    if (wayland.display != nullptr) return true;
    wl_log_set_handler_client(Quiet);
    // libwayland takes WAYLAND_SOCKET out of the environment as it reads it.
    const char* socket = std::getenv("WAYLAND_SOCKET");
    const bool handedOver = socket != nullptr && *socket != '\0';
    const std::string name = DisplayName();
    const AnswerDeadline deadline(name, DisplayCloseSignalEnd());
    wayland.display = wl_display_connect(nullptr);
    if (wayland.display == nullptr) {
        const std::string text =
            "cannot connect to " + name + (handedOver ? " (it is used before WAYLAND_DISPLAY)" : "");
        return FailStart(text.c_str());
    }
    wayland.registry = wl_display_get_registry(wayland.display);
    wl_registry_add_listener(wayland.registry, &kRegistryListener, nullptr);
    // The globals, then what the outputs and the seat say of themselves.
    if (wl_display_roundtrip(wayland.display) < 0 || wl_display_roundtrip(wayland.display) < 0) {
        return FailStart(("the connection to " + name + " failed as it started").c_str());
    }
    if (wayland.compositor == nullptr || wayland.wmBase == nullptr) {
        return FailStart("the Wayland compositor offers no xdg-shell windows");
    }
    if (wayland.shm == nullptr) return FailStart("the Wayland compositor offers no shared-memory buffers");
    if (wayland.seat == nullptr) {
        return FailStart("the Wayland compositor offers no seat, so no key or pointer could end pavo");
    }
    return true;
}

// Covers hold surfaces and buffers of this connection, so they are closed while it still stands.
void Shutdown() {
    kWaylandDriver.reset();
    WaylandCloseCovers();
    Disconnect();
}

void Pump() {
    if (wayland.display == nullptr) return;
    // With a read already prepared, a second one on this thread would wait for the first to end,
    // which it never could.
    if (!wayland.reading) ReadArrived();
    // The listeners run here, for events just read as well as for those EndWait queued.
    if (wl_display_dispatch_pending(wayland.display) < 0) LoseConnection();
    TakeKeyRepeats();
    WaylandPumpWindow();
    // Sends what the listeners and the window queued, such as the pong that answers a ping.
    wl_display_flush(wayland.display);
}

// Events a library call has read already sit in the queue where poll cannot see them: a read
// is prepared before the sleep, and done or given up after it.
int WatchConnection(pollfd* fds) {
    if (wayland.display == nullptr) return 0;
    if (!wayland.reading) {
        if (wl_display_prepare_read(wayland.display) != 0) return -1;  // the next pump dispatches them
        wayland.reading = true;
    }
    // Requests still buffered would never reach the compositor while we sleep. A full socket
    // (EAGAIN) sends the rest later; a failed one shows in the connection's error.
    wl_display_flush(wayland.display);
    int count = 0;
    fds[count++] = pollfd{wl_display_get_fd(wayland.display), POLLIN, 0};
    if (wayland.keyboard.repeatKey != 0) fds[count++] = pollfd{wayland.keyboard.timerFd, POLLIN, 0};
    return count;
}

void TakeWakes(const pollfd* fds, int count) {
    if (!wayland.reading) return;
    wayland.reading = false;
    const int fd = wl_display_get_fd(wayland.display);
    for (int i = 0; i < count; ++i) {
        if (fds[i].fd == fd && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (wl_display_read_events(wayland.display) < 0) LoseConnection();
            return;
        }
    }
    wl_display_cancel_read(wayland.display);
}

void Wait(int timeoutMs, int wakeFd) {
    WaitOnDescriptors(DescriptorWait{WatchConnection, TakeWakes}, timeoutMs, wakeFd);
}

}  // namespace

// =============================================================================================
// Shared with the back end's other files
// =============================================================================================

void ReadArrived() {
    while (wl_display_prepare_read(wayland.display) != 0) {
        if (wl_display_dispatch_pending(wayland.display) < 0) LoseConnection();
    }
    pollfd ready = {wl_display_get_fd(wayland.display), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0 && (ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        if (wl_display_read_events(wayland.display) < 0) LoseConnection();
    } else {
        wl_display_cancel_read(wayland.display);
    }
}

// Callers go on as if this does not return: the loop in ReadArrived would otherwise spin on a dead
// connection. After a protocol error the line names its code and interface; for other failures
// there is no such detail to ask for.
void LoseConnection() {
    const int error = wayland.display != nullptr ? wl_display_get_error(wayland.display) : 0;
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(wayland.display, &interface, &id);
        char what[160];
        std::snprintf(what, sizeof what, "the connection to the compositor (its protocol error %u on %s)", code,
                      interface != nullptr ? interface->name : "an unknown object");
        DisplayLost(what);
    }
    DisplayLost("the connection to the compositor");
}

const DisplayDriver kWaylandDriver = {
    .name = "wayland",
    .namedBy = "WAYLAND_DISPLAY",
    .reachable = Reachable,
    .start = Start,
    .shutdown = Shutdown,
    .screenSize = WaylandScreenSize,
    .monitors = WaylandMonitors,
    .openWindow = WaylandOpenWindow,
    .closeWindow = WaylandCloseWindow,
    .showWindow = WaylandShowWindow,
    .windowShown = WaylandWindowShown,
    .windowSeen = WaylandWindowSeen,
    .pointer = WaylandPointer,
    .rootWindow = nullptr,  // a Wayland client draws in no window of another's
    .foreignWindowSize = nullptr,
    .openCover = WaylandOpenCover,
    .showCover = WaylandShowCover,
    .closeCover = WaylandCloseCover,
    .image = WaylandWindowImage,
    .present = WaylandPresent,
    .takesDrawing = nullptr,
    .copyRows = nullptr,
    .fillArea = nullptr,
    .pump = Pump,
    .wait = Wait,
    .createCursor = WaylandCreateCursor,
    .destroyCursor = WaylandDestroyCursor,
    .setCursor = WaylandSetCursor,
    .reset = WaylandReset,
};
