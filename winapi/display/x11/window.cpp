// window.cpp - the X11 back end's window: an SDL window of the layer's own (a wallpaper among
// them), or another program's X window that SDL draws into; its image and presents (through
// surface.cpp); cursors; and the back end's reset.
//
// Error convention as display.h: a failed open leaves the reason.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <new>
#include <string>

#include "winapi/display/display_errors.h"
#include "winapi/display/events.h"
#include "winapi/display/x11/state.h"
#include "winapi/display/x11/x11.h"

namespace {

bool X11Info(SDL_Window* sdlWindow, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11;
}

// Names the X window's class, so that the window can be found by it.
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

// The SDL window for another program's X window: that window itself, covered whole.
SDL_Window* DrawIntoForeignWindow(const DisplayWindowRequest& request) {
    int width = 0, height = 0;
    bool inputOnly = false;
    if (!X11ForeignWindowSize(request.foreignWindow, width, height, &inputOnly)) {
        char text[96];
        std::snprintf(text, sizeof text, "there is no window %lu to draw in", request.foreignWindow);
        DisplayFail(DisplayErrorKind::kInvalidWindow, text);
        return nullptr;
    }
    if (inputOnly) {
        DisplayFail(DisplayErrorKind::kInvalidWindow, "it is an input-only window, which shows nothing");
        return nullptr;
    }
    if (request.x != 0 || request.y != 0) {
        DisplayFail(DisplayErrorKind::kNotSupported, "a child of another program's window must cover its client area");
        return nullptr;
    }
    void* id = reinterpret_cast<void*>(static_cast<uintptr_t>(request.foreignWindow));
    SDL_Window* sdlWindow = SDL_CreateWindowFrom(id);
    if (sdlWindow == nullptr) DisplayFail(DisplayErrorKind::kInvalidWindow, SDL_GetError());
    return sdlWindow;
}

// A wallpaper is the desktop's window (_NET_WM_WINDOW_TYPE_DESKTOP): a window manager keeps it
// below every other window, on every workspace, and gives it no frame and no focus.
void MakeDesktopWindow(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    if (!X11Info(sdlWindow, info)) return;
    Display* d = info.info.x11.display;
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom desktop = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    XChangeProperty(d, info.info.x11.window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktop), 1);
}

// Below every other window, where no window manager does it: as the wallpaper is shown.
void LowerToTheBottom(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    if (!X11Info(sdlWindow, info)) return;
    XLowerWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
}

SDL_Window* CreateSdlWindow(const DisplayWindowRequest& request) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (request.popup || request.wallpaper) flags |= SDL_WINDOW_BORDERLESS;
    if (request.wallpaper) flags |= SDL_WINDOW_SKIP_TASKBAR;
    const int width = request.width, height = request.height;
    // Windows' coordinates put the primary monitor's top-left at (0, 0); X's, the screen's.
    int originX = 0, originY = 0;
    X11PrimaryOrigin(originX, originY);
    SDL_Window* sdlWindow =
        SDL_CreateWindow(request.title != nullptr ? request.title : "", originX + request.x, originY + request.y,
                         width > 0 ? width : 1, height > 0 ? height : 1, flags);
    if (sdlWindow == nullptr) DisplayFail(DisplayErrorKind::kNoMemory, SDL_GetError());
    if (sdlWindow != nullptr && request.wallpaper) MakeDesktopWindow(sdlWindow);
    return sdlWindow;
}

}  // namespace

bool X11OpenWindow(const DisplayWindowRequest& request) {
    WindowState& window = x11.window;
    if (window.sdl != nullptr) return DisplayFail(DisplayErrorKind::kNotSupported, "the display has a window already");
    const bool foreign = request.foreignWindow != 0;
    SDL_Window* sdlWindow = foreign ? DrawIntoForeignWindow(request) : CreateSdlWindow(request);
    if (sdlWindow == nullptr) return false;
    window = WindowState{};
    window.sdl = sdlWindow;
    window.width = request.width;
    window.height = request.height;
    window.foreign = foreign;
    window.wallpaper = request.wallpaper;
    window.foreignId = request.foreignWindow;
    window.x = request.x;
    window.y = request.y;
    if (!CreateSurface(window)) {
        SDL_DestroyWindow(sdlWindow);
        window = WindowState{};
        return false;
    }
    UseConnectionOf(sdlWindow);
    if (foreign) {
        // The window may have changed size since its size was asked: the caller hears of the new
        // size as it would of any later change.
        int nowWide = 0, nowHigh = 0;
        if (X11ForeignWindowSize(request.foreignWindow, nowWide, nowHigh) &&
            (nowWide != window.width || nowHigh != window.height)) {
            window.width = nowWide;
            window.height = nowHigh;
            PushSizeEvent(DisplayEventKind::kResized, nowWide, nowHigh);
        }
    } else {
        SetXWindowClass(sdlWindow, request.className);  // not another program's window's
        SDL_SysWMinfo info;
        window.xid = X11Info(sdlWindow, info) ? info.info.x11.window : 0;
    }
    WatchSight(foreign ? window.foreignId : window.xid, !foreign);
    return true;
}

// Lets the window go: its image, its SDL window (SDL leaves another program's window as it is)
// and what was watched of it. Events still queued were about it.
void X11CloseWindow() {
    WindowState& window = x11.window;
    if (window.sdl == nullptr) return;
    DestroySurface(window);
    if (window.destroyedXid != 0) InstallXErrorHandlers();  // SDL may have put Xlib's back
    SDL_DestroyWindow(window.sdl);
    // Errors that name a window another client destroyed may still come while SDL lets go of it.
    const unsigned long destroyed = window.destroyedXid;
    window = WindowState{};
    window.destroyedXid = destroyed;
    ForgetSight();
    UseConnectionOf(nullptr);
    ClearDisplayEvents();
}

void X11ShowWindow() {
    NotePumpDue();
    if (x11.window.sdl == nullptr || x11.window.foreign) return;
    SDL_ShowWindow(x11.window.sdl);
    if (x11.window.wallpaper) LowerToTheBottom(x11.window.sdl);
}

bool X11WindowShown() {
    const WindowState& window = x11.window;
    if (window.sdl == nullptr) return false;
    return window.foreign || (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_SHOWN) != 0;
}

bool X11Pointer(int& x, int& y) {
    NotePumpDue();
    SDL_GetGlobalMouseState(&x, &y);
    int originX = 0, originY = 0;
    if (X11PrimaryOrigin(originX, originY)) {
        x -= originX;
        y -= originY;
    }
    return true;
}

bool TakeOwnWindowGone() {
    WindowState& window = x11.window;
    if (window.sdl == nullptr || window.xid == 0 || window.xid != window.destroyedXid || window.destroyedReported) {
        return false;
    }
    window.destroyedReported = true;
    return true;
}

void OwnWindowResized() {
    WindowState& window = x11.window;
    if (window.sdl == nullptr) return;
    SDL_GetWindowSizeInPixels(window.sdl, &window.width, &window.height);
    PushSizeEvent(DisplayEventKind::kResized, window.width, window.height);
}

void ForeignWindowResized(int width, int height) {
    WindowState& window = x11.window;
    // SDL may have seen the change first, on its own connection: one event for it.
    if (!window.foreign || (window.width == width && window.height == height)) return;
    window.width = width;
    window.height = height;
    PushSizeEvent(DisplayEventKind::kResized, width, height);
}

bool OwnWindowErrorExpected(unsigned long id, bool aboutAWindow) {
    WindowState& window = x11.window;
    if (aboutAWindow && window.xid != 0 && id == window.xid) {
        window.destroyedXid = window.xid;  // reported as kWindowGone by the next pump
        return true;
    }
    return window.destroyedXid != 0 && id == window.destroyedXid;
}

void FollowPrimaryMonitor() {
    const WindowState& window = x11.window;
    int originX = 0, originY = 0;
    if (window.sdl == nullptr || window.foreign || !X11PrimaryOrigin(originX, originY)) return;
    SDL_SetWindowPosition(window.sdl, originX + window.x, originY + window.y);
}

// =============================================================================================
// The image and its presents
// =============================================================================================

const DisplayImage* X11WindowImage() {
    WindowState& window = x11.window;
    if (window.sdl == nullptr || !SurfaceImage(window, window.image)) return nullptr;
    return &window.image;
}

void X11Present(const DisplayRect* areas, int count) {
    WindowState& window = x11.window;
    if (window.sdl == nullptr) return;
    NotePumpDue();  // SDL waits for the server to take the image, reading what came before
    PresentSurface(window, areas, count);
}

// =============================================================================================
// Cursors
// =============================================================================================

void* X11CreateCursor(const uint8_t* data, const uint8_t* mask, int width, int height, int hotX, int hotY) {
    return SDL_CreateCursor(data, mask, width, height, hotX, hotY);
}

void X11DestroyCursor(void* cursor) { SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor)); }

void X11SetCursor(void* cursor) {
    NotePumpDue();
    if (cursor != nullptr) SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
}

// =============================================================================================
// For the layer's tests
// =============================================================================================

void X11Reset() {
    if (x11.own.connection != nullptr) X11CloseCovers();
    WindowState& window = x11.window;
    if (window.sdl != nullptr) {
        DestroySurface(window);
        SDL_DestroyWindow(window.sdl);
    }
    x11.window = WindowState{};
    ForgetScreenChanges();
    UseConnectionOf(nullptr);
    ForgetForeignWindow();
    ForgetSight();
    if (x11.video.started) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the old window's
}
