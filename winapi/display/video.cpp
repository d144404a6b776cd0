// video.cpp - SDL's video: started on first use, only on a driver whose display the environment
// names, and never on the invisible offscreen and dummy drivers unless they were asked for by
// name; and the display part's one state record.
//
// Error convention (display.h): DisplayStart is false with the display's error set, a line that
// names the display it could not reach.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "winapi/display/connection.h"
#include "winapi/display/display_errors.h"
#include "winapi/display/display_state.h"
#include "winapi/display/wayland_output.h"
#include "winapi/display/x11_errors.h"
#include "winapi/display/x11_foreign.h"

DisplayState display;

namespace {

// The drivers to try when the user named none: those whose display the environment names,
// Wayland first, where a desktop offers both (X11 there is a compatibility server that enlarges
// the picture on scaled outputs). Trying the others only lets them complain on stderr (the
// Wayland client library does, without XDG_RUNTIME_DIR) before the program says the one line it
// should. Another program's window is an X window: only X11 can draw in it.
// SDL 2.26's Wayland driver crashes while starting without a seat (WaylandOffersSeat).
const char kNoSeat[] = "the Wayland compositor offers no seat, without which SDL cannot start";

const char* ReachableDrivers() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const bool haveX11 = x11 != nullptr && *x11 != '\0';
    // A relative WAYLAND_DISPLAY names a socket in XDG_RUNTIME_DIR.
    const bool haveWayland =
        wayland != nullptr && *wayland != '\0' && (wayland[0] == '/' || (runtimeDir != nullptr && *runtimeDir != '\0'));
    const bool useWayland = haveWayland && !display.video.needX11 && WaylandOffersSeat();
    if (haveX11 && useWayland) return "wayland,x11";
    if (haveX11) return "x11";
    if (useWayland) return "wayland";
    if (haveWayland && !display.video.needX11) {
        DisplayFail(DisplayErrorKind::kNotSupported, kNoSeat);
    } else if (display.video.needX11 && haveWayland) {
        DisplayFail(DisplayErrorKind::kNotSupported,
                    "DISPLAY is not set, and only an X display can show another program's window");
    } else {
        DisplayFail(DisplayErrorKind::kNotSupported, "neither WAYLAND_DISPLAY nor DISPLAY names a display");
    }
    return nullptr;
}

bool SdlHasDriver(const std::string& name) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        if (name == SDL_GetVideoDriver(i)) return true;
    }
    return false;
}

// Why SDL could not start, in the user's terms: the display it could not reach, by name.
std::string ConnectionFailure(const char* requested) {
    const bool named = requested != nullptr && *requested != '\0';
    if (named && !SdlHasDriver(requested)) {
        return std::string("SDL_VIDEODRIVER names no video driver SDL has: '") + requested + "'";
    }
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string drivers = named ? requested : hint != nullptr ? hint : "";
    std::string displays;
    const auto add = [&displays](const std::string& what) { displays += (displays.empty() ? "" : " or ") + what; };
    if (drivers.find("wayland") != std::string::npos) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        add(std::string("the Wayland display '") + (name != nullptr && *name != '\0' ? name : "wayland-0") + "'");
    }
    if (drivers.find("x11") != std::string::npos) {
        const char* name = std::getenv("DISPLAY");
        add(name != nullptr && *name != '\0' ? std::string("the X display '") + name + "'"
                                             : std::string("an X display: DISPLAY is not set"));
    }
    if (displays.empty()) return std::string("cannot start SDL's video (") + SDL_GetError() + ")";
    return "cannot connect to " + displays;
}

}  // namespace

bool DisplayStart() {
    if (display.video.started) return true;
    if (display.video.failed) return false;
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (requested == nullptr || *requested == '\0') {
        // With nowhere to show a window, say so at once instead of letting each of SDL's drivers
        // try (and some of them print) in turn.
        const char* drivers = ReachableDrivers();
        if (drivers == nullptr) {
            display.video.failed = true;
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
    } else if (std::strcmp(requested, "wayland") == 0 && !WaylandOffersSeat()) {
        DisplayFail(DisplayErrorKind::kNotSupported, kNoSeat);
        display.video.failed = true;
        return false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are ours
    // Without this SDL draws X11's window surface through software OpenGL at many times the CPU.
    // Wayland has no window surface of its own; the display shows its own image there
    // (wayland_buffers.cpp).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A Windows program with a timer does not keep the desktop from going idle, and neither does
    // pavo: no idle inhibitor on Wayland, no screen saver reset or D-Bus inhibit on X11. The
    // screensaver's own lock, blanking and power saving come after it as the user set them.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL connects to the session bus as it starts, and again later (its input methods do, on
    // the first keys); with none named libdbus launches one of its own that outlives the
    // process: one stray daemon for every run under a screensaver. pavo asks nothing of D-Bus,
    // so where no bus is named SDL is given none to connect to, for as long as pavo runs.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0') setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // What the display libraries print while connecting (Xlib's "Authorization required, ...")
    // goes into pavo's one line when the connection fails, and where it was going when not.
    // SDL's X11 driver puts a handler of its own in front at its start, keeping the one it found
    // and handing it the errors it does not take: that must be the layer's, not Xlib's report.
    InstallXErrorHandlers();
    int started = -1;
    const std::string printed = CatchStandardError([&started] { started = SDL_Init(SDL_INIT_VIDEO); });
    if (started != 0) {
        const std::string reason = ConnectionFailure(requested) + (printed.empty() ? "" : ": " + printed);
        DisplayFail(DisplayErrorKind::kNotSupported, reason.c_str());
        display.video.failed = true;
        return false;
    }
    if (!printed.empty()) std::fprintf(stderr, "%s\n", printed.c_str());
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible =
        driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (driver == nullptr || (invisible && (requested == nullptr || std::strcmp(requested, driver) != 0))) {
        SDL_Quit();
        display.video.failed = true;
        return false;
    }
    SDL_StopTextInput();  // key-down events are all the host reads
    display.video.started = true;
    display.video.wayland = std::strcmp(driver, "wayland") == 0;
    if (std::strcmp(driver, "x11") == 0) {
        InstallXErrorHandlers();  // SDL put its own in front as it started
        WatchScreenChanges();
    }
    if (display.video.wayland) WatchOutputChanges();
    return true;
}

void DisplayNeedX11() { display.video.needX11 = true; }

bool DisplayOnWayland() { return display.video.wayland; }

void DisplayShutdown() {
    CloseForeignConnection();
    StopWatchingOutputs();
    if (display.video.started) SDL_Quit();
    display.video = VideoState{};
}
