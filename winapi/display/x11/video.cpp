// video.cpp - SDL's video, started on first use on its X11 driver alone; and the X11 back end's
// one state record.
//
// Error convention (display.h): X11Start is false with the display's error set, a line that
// names the display it could not reach.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "winapi/display/display_errors.h"
#include "winapi/display/driver.h"
#include "winapi/display/x11/state.h"
#include "winapi/display/x11/x11.h"

X11State x11;

namespace {

// Why SDL could not start, in the user's terms: the display it could not reach, by name.
std::string ConnectionFailure() {
    return X11Reachable() ? "cannot connect to " + X11DisplayName()
                          : std::string("cannot connect to an X display: DISPLAY is not set");
}

}  // namespace

std::string X11DisplayName() {
    const char* name = std::getenv("DISPLAY");
    return std::string("the X display '") + (name != nullptr ? name : "") + "'";
}

bool X11Reachable() {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && *name != '\0';
}

bool X11Start() {
    if (x11.video.started) return true;
    if (x11.video.failed) return false;
    // SDL_VIDEODRIVER may name Wayland, where only X11 can do what was asked (display.cpp).
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are ours
    // Without this SDL draws X11's window surface through software OpenGL at many times the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A Windows program with a timer does not keep the desktop from going idle, and neither does
    // pavo: no screen saver reset or D-Bus inhibit on X11. The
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
    std::string printed;
    {
        // The deadline copies standard error before it is caught, for its own line.
        const AnswerDeadline deadline(X11DisplayName(), DisplayCloseSignalEnd());
        printed = CatchStandardError([&started] { started = SDL_Init(SDL_INIT_VIDEO); });
    }
    if (started != 0) {
        const std::string reason = X11NoMonitorLit() ? X11DisplayName() + " has no monitor lit: every output is off"
                                                     : ConnectionFailure() + (printed.empty() ? "" : ": " + printed);
        DisplayFail(DisplayErrorKind::kNotSupported, reason.c_str());
        x11.video.failed = true;
        return false;
    }
    if (!printed.empty()) std::fprintf(stderr, "%s\n", printed.c_str());
    SDL_StopTextInput();  // key-down events are all the host reads
    x11.video.started = true;
    InstallXErrorHandlers();  // SDL put its own in front as it started
    WatchScreenChanges();
    return true;
}

void X11Shutdown() {
    CloseOwnConnection();
    if (x11.video.started) SDL_Quit();
    x11.video = VideoState{};
}
