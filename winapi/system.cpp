// system.cpp - the layer's start and end: SDL's video, the X hooks, system metrics, the message
// box, signals, and the reset for tests.
//
// Provides GetSystemMetrics (SM_CXSCREEN, SM_CYSCREEN), GetModuleHandleA (null: the program),
// MessageBoxA, GetLastError, SetLastError, FormatMessageA, timeBeginPeriod and timeEndPeriod, and
// the layer's own WinapiInstallSignalHandlers, WinapiShutdown and WinapiResetLayer. Differs from
// Win32: MessageBoxA prints "caption: text" on stderr and returns IDOK at once; FormatMessageA
// knows only the system's messages, and for the last error says what the failing call knew; the
// timer-period calls do nothing (timers here keep to the millisecond already). SDL's video starts
// on the first call that needs it, only on a driver whose display is named in the environment,
// and never on the invisible offscreen and dummy drivers unless they were asked for by name.
// Depends on SDL and, on X11, Xlib.
#include "winapi/layer.h"
#include "winapi/winapi_sdl.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

Layer layer;

// =============================================================================================
// Video start-up and the X hooks
// =============================================================================================

namespace {

// Xlib's own handler for a lost display prints several lines and exits; a program should say
// once, plainly, what happened. Xlib allows no return from here.
int OnDisplayLost(Display*) { LoseDisplay("the connection to the display"); }

int OnXError(Display* display, XErrorEvent* error) {
    if (TakeForeignWindowError(error->resourceid, error->error_code)) return 0;
    const unsigned long own = layer.window.alive ? layer.window.xid : 0;
    if (own != 0 && error->resourceid == own && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        layer.destroyedXid = own;  // closed below, in PumpInput, as a close would
        return 0;
    }
    if (layer.destroyedXid != 0 && error->resourceid == layer.destroyedXid) return 0;
    char text[120] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: the X server refused a request: %s (request %d.%d)\n", program_invocation_short_name,
                 text, error->request_code, error->minor_code);
    std::exit(1);
}

bool X11Info(SDL_Window* sdlWindow, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11;
}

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
    const bool haveWayland = wayland != nullptr && *wayland != '\0' &&
                             (wayland[0] == '/' || (runtimeDir != nullptr && *runtimeDir != '\0'));
    const bool useWayland = haveWayland && !layer.needX11 && WaylandOffersSeat();
    if (haveX11 && useWayland) return "wayland,x11";
    if (haveX11) return "x11";
    if (useWayland) return "wayland";
    if (haveWayland && !layer.needX11) {
        FailWith(ERROR_NOT_SUPPORTED, kNoSeat);
    } else if (layer.needX11 && haveWayland) {
        FailWith(ERROR_NOT_SUPPORTED, "DISPLAY is not set, and only an X display can show another program's window");
    } else {
        FailWith(ERROR_NOT_SUPPORTED, "neither WAYLAND_DISPLAY nor DISPLAY names a display");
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

std::string CatchStandardError(const std::function<void()>& call) {
    std::fflush(stderr);
    std::FILE* caught = std::tmpfile();
    const int saved = caught != nullptr ? dup(STDERR_FILENO) : -1;
    if (saved < 0 || dup2(fileno(caught), STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        if (caught != nullptr) std::fclose(caught);
        call();
        return "";
    }
    call();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(caught);
    char buffer[512] = {};
    const size_t length = std::fread(buffer, 1, sizeof buffer - 1, caught);
    std::fclose(caught);
    // One line: the lines joined, blank ones dropped.
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        const char c = buffer[i] == '\n' || buffer[i] == '\r' ? ' ' : buffer[i];
        if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
        text += c;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

[[noreturn]] void LoseDisplay(const char* what) {
    std::fprintf(stderr, "%s: lost %s\n", program_invocation_short_name, what);
    // The process ends here: its memory and connections go with it.
    std::exit(1);
}

bool StartVideo() {
    if (layer.videoStarted) return true;
    if (layer.videoFailed) return false;
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (requested == nullptr || *requested == '\0') {
        // With nowhere to show a window, say so at once instead of letting each of SDL's drivers
        // try (and some of them print) in turn.
        const char* drivers = ReachableDrivers();
        if (drivers == nullptr) {
            layer.videoFailed = true;
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
    } else if (std::strcmp(requested, "wayland") == 0 && !WaylandOffersSeat()) {
        FailWith(ERROR_NOT_SUPPORTED, kNoSeat);
        layer.videoFailed = true;
        return false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are ours
    // Without this SDL draws X11's window surface through software OpenGL at many times the CPU.
    // Wayland has no window surface of its own; the layer shows its own image there
    // (wayland_image.cpp).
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
    InstallXErrorHandler();
    int started = -1;
    const std::string printed = CatchStandardError([&started] { started = SDL_Init(SDL_INIT_VIDEO); });
    if (started != 0) {
        const std::string reason = ConnectionFailure(requested) + (printed.empty() ? "" : ": " + printed);
        FailWith(ERROR_NOT_SUPPORTED, reason.c_str());
        layer.videoFailed = true;
        return false;
    }
    if (!printed.empty()) std::fprintf(stderr, "%s\n", printed.c_str());
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver != nullptr &&
                           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (driver == nullptr || (invisible && (requested == nullptr || std::strcmp(requested, driver) != 0))) {
        SDL_Quit();
        layer.videoFailed = true;
        return false;
    }
    SDL_StopTextInput();  // key-down events are all the host reads
    if (std::strcmp(driver, "x11") == 0) {
        XSetIOErrorHandler(OnDisplayLost);
        InstallXErrorHandler();
        WatchScreenChanges();
    }
    layer.videoStarted = true;
    if (std::strcmp(driver, "wayland") == 0) WatchOutputChanges();
    return true;
}

const char* UndrawableDisplayReason(SDL_Window* sdlWindow) {
    const Uint32 format = SDL_GetWindowPixelFormat(sdlWindow);
    if (format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(format) &&
        format != SDL_PIXELFORMAT_ARGB2101010) {
        return "";
    }
    static char reason[200];
    SDL_SysWMinfo info;
    XWindowAttributes attributes;
    if (X11Info(sdlWindow, info) && XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) {
        const Visual* visual = attributes.visual;
        char kind[64];
        if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
            std::snprintf(kind, sizeof kind, "%d bits a channel", __builtin_popcountl(visual->red_mask));
        } else {
            std::snprintf(kind, sizeof kind, "%d colours from a palette", visual->map_entries);
        }
        std::snprintf(reason, sizeof reason, "the display has depth %d (%s), and pavo draws only on "
                      "true-colour displays of depth 15, 16, 24 or 32", attributes.depth, kind);
    } else {
        std::snprintf(reason, sizeof reason, "the display's pixel format is %s, which pavo cannot draw in",
                      SDL_GetPixelFormatName(format));
    }
    return reason;
}

void InstallXErrorHandler() { XSetErrorHandler(OnXError); }

unsigned long X11WindowId(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    return X11Info(sdlWindow, info) ? info.info.x11.window : 0;
}

void SetXWindowClass(SDL_Window* sdlWindow, const char* className) {
    SDL_SysWMinfo info;
    if (!X11Info(sdlWindow, info)) return;
    XClassHint hint = {};
    XClassHint old = {};
    const bool hadHint = XGetClassHint(info.info.x11.display, info.info.x11.window, &old) != 0;
    hint.res_name = hadHint && old.res_name ? old.res_name : const_cast<char*>(className);
    hint.res_class = const_cast<char*>(className);
    XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
    if (old.res_name) XFree(old.res_name);
    if (old.res_class) XFree(old.res_class);
}

// =============================================================================================
// System calls
// =============================================================================================

bool OnWayland() {
    const char* driver = layer.videoStarted ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

bool ScreenSizes(DisplaySize& pixels, DisplaySize& points) {
    if (!StartVideo()) return false;
    if (layer.changedScreenWidth > 0) {  // SDL's mode is from before the change
        pixels = DisplaySize{layer.changedScreenWidth, layer.changedScreenHeight};
        // The output's whole scale: a fractional one is larger, which only makes the window
        // asked for smaller than the screen before full screen takes over.
        const int scale = OnWayland() ? layer.changedScreenScale : 1;
        points = DisplaySize{pixels.width / scale, pixels.height / scale};
        return true;
    }
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) return false;
    points = DisplaySize{desktop.w, desktop.h};
    pixels = points;
    // SDL's Wayland desktop mode is the output's size in the compositor's points; the output's own
    // mode, in device pixels, is the display's first (the others are modes SDL emulates by scaling).
    SDL_DisplayMode native;
    if (OnWayland() && SDL_GetDisplayMode(0, 0, &native) == 0 && native.w >= desktop.w && native.h >= desktop.h) {
        pixels = DisplaySize{native.w, native.h};
    }
    return true;
}

// The screen in device pixels, as Windows gives it to a program that declares itself DPI-aware.
int GetSystemMetrics(int index) {
    DisplaySize pixels, points;
    if ((index != SM_CXSCREEN && index != SM_CYSCREEN) || !ScreenSizes(pixels, points)) return 0;
    return index == SM_CXSCREEN ? pixels.width : pixels.height;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) { return moduleName == nullptr ? &layer.moduleInstance : nullptr; }

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    if ((module != nullptr && module != &layer.moduleInstance) || fileName == nullptr || size == 0) return 0;
    const ssize_t length = readlink("/proc/self/exe", fileName, size - 1);
    if (length < 0) return 0;
    fileName[length] = '\0';
    return static_cast<DWORD>(length);
}

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr || !StartVideo()) return FALSE;
    int x = 0, y = 0;
    if (!OnWayland()) {
        SDL_GetGlobalMouseState(&x, &y);
        *point = POINT{x, y};
        return TRUE;
    }
    // A Wayland client learns where the pointer is only while it is over one of its surfaces,
    // in the compositor's points; the window is the only one, and covers the screen from (0, 0)
    // when it is full screen.
    const WinapiWindow& window = layer.window;
    if (!window.alive || window.foreign || SDL_GetMouseFocus() != window.sdl) return FALSE;
    int pointsWide = 0, pointsHigh = 0;
    SDL_GetMouseState(&x, &y);
    SDL_GetWindowSize(window.sdl, &pointsWide, &pointsHigh);
    if (pointsWide <= 0 || pointsHigh <= 0) return FALSE;
    *point = POINT{static_cast<LONG>(int64_t(x) * window.width / pointsWide),
                   static_cast<LONG>(int64_t(y) * window.height / pointsHigh)};
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC hdc, const RECT* clip, MONITORENUMPROC callback, LPARAM data) {
    if (hdc != nullptr || clip != nullptr || callback == nullptr) return FALSE;  // not in the subset
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(&layer.primaryMonitor, &info)) return FALSE;
    callback(&layer.primaryMonitor, nullptr, &info.rcMonitor, data);
    return TRUE;
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
    if (monitor != &layer.primaryMonitor || info == nullptr || info->cbSize < sizeof(MONITORINFO)) return FALSE;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0) return FALSE;
    info->rcMonitor = RECT{0, 0, width, height};
    info->rcWork = info->rcMonitor;
    info->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    // What a command-line program says: information on standard output as it is, everything else
    // on standard error after the program's name.
    if ((type & MB_ICONMASK) == MB_ICONINFORMATION) {
        if (std::fputs(text ? text : "", stdout) < 0 || std::fflush(stdout) != 0) return 0;
        return IDOK;
    }
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    return IDOK;
}

void FailWith(DWORD error, const char* text) {
    layer.lastError = error;
    std::snprintf(layer.lastErrorText, sizeof layer.lastErrorText, "%s", text ? text : "");
}

DWORD GetLastError() { return layer.lastError; }

void SetLastError(DWORD error) { FailWith(error, nullptr); }

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     va_list* arguments) {
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || source != nullptr || arguments != nullptr ||
        buffer == nullptr || size == 0) {
        return 0;
    }
    const char* text = messageId == layer.lastError && layer.lastErrorText[0] != '\0' ? layer.lastErrorText
                       : messageId == ERROR_NOT_ENOUGH_MEMORY ? "Not enough memory."
                       : messageId == ERROR_NOT_SUPPORTED     ? "The request is not supported."
                                                              : nullptr;
    if (text == nullptr) return 0;
    const int length = std::snprintf(buffer, size, "%s", text);
    return length < 0 ? 0 : static_cast<DWORD>(length < int(size) ? length : int(size) - 1);
}

MMRESULT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }

MMRESULT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

// =============================================================================================
// Signals, shutdown and reset
// =============================================================================================

namespace {

void OnCloseSignal(int) {
    layer.closeSignalled = 1;
    const int saved = errno;
    const char byte = 1;
    if (layer.signalPipe[1] >= 0) (void)!write(layer.signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void DrainSignalPipe() {
    char bytes[64];
    while (layer.signalPipe[0] >= 0 && read(layer.signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

void WinapiInstallSignalHandlers() {
    int* pipeFds = layer.signalPipe;
    if (pipeFds[0] < 0 && pipe(pipeFds) == 0) {
        for (int i = 0; i < 2; ++i) {
            fcntl(pipeFds[i], F_SETFL, fcntl(pipeFds[i], F_GETFL) | O_NONBLOCK);
            fcntl(pipeFds[i], F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void WinapiShutdown() {
    CloseForeignConnection();
    StopWatchingOutputs();
    if (layer.videoStarted) SDL_Quit();
    layer.videoStarted = false;
    layer.videoFailed = false;
}

void WinapiResetLayer() {
    if (layer.window.alive) SDL_DestroyWindow(layer.window.sdl);
    // SDL's video and the signal pipe belong to the process, not to one test: they stay as they
    // are. Everything else starts over.
    for (WindowClass& entry : layer.classes) entry = WindowClass{};
    layer.window = WinapiWindow{};
    layer.paintDc = WinapiDc{};
    for (Timer& timer : layer.timers) timer = Timer{};
    layer.posted.head = layer.posted.count = 0;
    layer.input.head = layer.input.count = 0;
    layer.quitPending = false;
    layer.quitCode = 0;
    layer.displayFd = -1;
    layer.waylandDisplay = nullptr;
    ForgetForeignWindow();
    layer.closeSignalled = 0;
    layer.endRequested = false;
    layer.destroyedXid = 0;
    layer.changedScreenWidth = 0;
    layer.changedScreenHeight = 0;
    layer.changedScreenScale = 1;
    layer.lastError = ERROR_SUCCESS;
    layer.lastErrorText[0] = '\0';
    layer.presented = WinapiPresentLog{};
    DrainSignalPipe();
    if (layer.videoStarted) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the old window's
}
