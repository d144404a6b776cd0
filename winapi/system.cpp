// system.cpp - the layer's start and end: SDL's video, the X hooks, system metrics, the message
// box, signals, and the reset for tests.
//
// Provides GetSystemMetrics (SM_CXSCREEN, SM_CYSCREEN), GetModuleHandleA (null: the program),
// MessageBoxA, timeBeginPeriod and timeEndPeriod, and the layer's own WinapiInstallSignalHandlers,
// WinapiShutdown and WinapiResetLayer. Differs from Win32: MessageBoxA prints "caption: text" on
// stderr and returns IDOK at once; the timer-period calls do nothing (timers here keep to the
// millisecond already). SDL's video starts on the first call that needs it and refuses the
// invisible offscreen and dummy drivers unless they were asked for by name. Depends on SDL and,
// on X11, Xlib.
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

Layer layer;

// =============================================================================================
// Video start-up and the X hooks
// =============================================================================================

namespace {

// Xlib's own handler for a lost display prints several lines and exits; a program should say
// once, plainly, what happened. Xlib allows no return from here, so the process ends: its memory
// and connections go with it.
int OnDisplayLost(Display*) {
    std::fprintf(stderr, "%s: lost the connection to the display\n", program_invocation_short_name);
    std::exit(1);
}

bool X11Info(SDL_Window* sdlWindow, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool StartVideo() {
    if (layer.videoStarted) return true;
    if (layer.videoFailed) return false;
    // With nowhere to show a window, say so at once instead of letting each of SDL's drivers try
    // (and some of them print) in turn.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if ((requested == nullptr || *requested == '\0') && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        layer.videoFailed = true;
        return false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are ours
    // Without this SDL draws the window surface through software OpenGL at many times the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        layer.videoFailed = true;
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver != nullptr &&
                           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (driver == nullptr || (invisible && (requested == nullptr || std::strcmp(requested, driver) != 0))) {
        SDL_Quit();
        layer.videoFailed = true;
        return false;
    }
    SDL_StopTextInput();  // key-down events are all the host reads
    if (std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(OnDisplayLost);
    layer.videoStarted = true;
    return true;
}

int FindDisplayFd(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    return X11Info(sdlWindow, info) ? XConnectionNumber(info.info.x11.display) : -1;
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

int GetSystemMetrics(int index) {
    if ((index != SM_CXSCREEN && index != SM_CYSCREEN) || !StartVideo()) return 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) { return moduleName == nullptr ? &layer.moduleInstance : nullptr; }

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    return IDOK;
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
    layer.closeSignalled = 0;
    DrainSignalPipe();
    if (layer.videoStarted) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the old window's
}
