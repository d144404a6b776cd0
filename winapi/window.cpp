// window.cpp - window classes and the one window: registering, creating, showing, destroying.
//
// Provides RegisterClassA, UnregisterClassA, CreateWindowExA, DestroyWindow, ShowWindow,
// UpdateWindow and GetClientRect. Differs from Win32: one window at a time (a second
// CreateWindowExA fails), at most four classes; of the styles only WS_POPUP (a borderless SDL
// window), WS_VISIBLE, and WS_CHILD of another program's X window (see foreign_window.cpp) mean
// anything; extended styles are ignored. The window is created hidden, as Win32 does without
// WS_VISIBLE, and ShowWindow invalidates it so that the first paint follows. On Wayland, where a
// window cannot place itself, a popup that covers the screen is made full screen, and every
// window is high-DPI so that its pixels are the output's (window_image.cpp). A failed
// CreateWindowExA sets the last error, with the reason in words (the display's format, or no
// window image) for FormatMessageA. Depends on SDL's windows and, on X11, Xlib for the window's
// class name.
#include "winapi/layer.h"
#include "winapi/winapi_sdl.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

WindowClass* FindClass(LPCSTR name) {
    if (name == nullptr) return nullptr;
    for (WindowClass& entry : layer.classes) {
        if (entry.used && std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* wndClass) {
    if (wndClass == nullptr || wndClass->lpfnWndProc == nullptr || wndClass->lpszClassName == nullptr ||
        std::strlen(wndClass->lpszClassName) >= kClassNameLength || FindClass(wndClass->lpszClassName)) {
        return 0;
    }
    for (int i = 0; i < kMaxClasses; ++i) {
        WindowClass& entry = layer.classes[i];
        if (entry.used) continue;
        entry.used = true;
        std::strcpy(entry.name, wndClass->lpszClassName);
        entry.info = *wndClass;
        entry.info.lpszClassName = entry.name;
        return static_cast<ATOM>(0xC000 + i);  // Win32's range for registered class atoms
    }
    return 0;
}

namespace {

// The SDL window for a child of an X window of another client: that window itself, which the
// child covers whole.
SDL_Window* DrawIntoForeignWindow(HWND parent, int x, int y) {
    int parentWidth = 0, parentHeight = 0;
    bool inputOnly = false;
    if (!ForeignWindowSize(parent, parentWidth, parentHeight, &inputOnly)) {
        char text[96];
        std::snprintf(text, sizeof text, "there is no window %lu to draw in", ForeignWindowId(parent));
        FailWith(ERROR_INVALID_WINDOW_HANDLE, text);
        return nullptr;
    }
    if (inputOnly) {
        FailWith(ERROR_INVALID_WINDOW_HANDLE, "it is an input-only window, which shows nothing");
        return nullptr;
    }
    // The window may have changed size since the program measured it: it then hears of the
    // new size as it would of any later change (CreateWindowExA).
    if (x != 0 || y != 0) {
        FailWith(ERROR_NOT_SUPPORTED, "a child of another program's window must cover its client area");
        return nullptr;
    }
    SDL_Window* sdlWindow = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<uintptr_t>(ForeignWindowId(parent))));
    if (sdlWindow == nullptr) FailWith(ERROR_INVALID_WINDOW_HANDLE, SDL_GetError());
    return sdlWindow;
}

// On Wayland a window is sized in the compositor's points and cannot place itself: a popup that
// covers the screen asks for full screen, and declares itself high-DPI so that its pixels are
// the output's.
SDL_Window* CreateSdlWindow(LPCSTR windowName, DWORD style, int x, int y, int width, int height) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if ((style & WS_POPUP) != 0) flags |= SDL_WINDOW_BORDERLESS;
    DisplaySize pixels, points;
    if (OnWayland() && ScreenSizes(pixels, points)) {
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
        if ((style & WS_POPUP) != 0 && x <= 0 && y <= 0 && x + width >= pixels.width && y + height >= pixels.height) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
        width = static_cast<int>(int64_t(width) * points.width / pixels.width);
        height = static_cast<int>(int64_t(height) * points.height / pixels.height);
    }
    SDL_Window* sdlWindow = SDL_CreateWindow(windowName ? windowName : "", x, y, width > 0 ? width : 1,
                                             height > 0 ? height : 1, flags);
    if (sdlWindow == nullptr) FailWith(ERROR_NOT_ENOUGH_MEMORY, SDL_GetError());
    return sdlWindow;
}

void ShowSdlWindow(WinapiWindow& window) {
    window.showExposePending = true;
    window.wholeShownSinceShow = false;
    SDL_ShowWindow(window.sdl);
}

// Lets the window go: its SDL window (SDL leaves another program's window as it is), its record,
// and what the layer watched of it.
void ForgetWindow() {
    const bool foreign = layer.window.foreign;
    DestroyWindowImage(layer.window);
    SDL_DestroyWindow(layer.window.sdl);
    layer.window = WinapiWindow{};
    layer.displayFd = -1;
    layer.waylandDisplay = nullptr;
    if (foreign) ForgetForeignWindow();
}

}  // namespace

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
    const WindowClass* windowClass = FindClass(className);
    WinapiWindow& window = layer.window;
    if (windowClass == nullptr || window.alive || width <= 0 || height <= 0) return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    // Children only of X windows of other clients: the layer's own window is its only one.
    if (child != (parent != nullptr) || (child && !IsForeignWindow(parent))) {
        FailWith(ERROR_NOT_SUPPORTED, "the layer makes one top-level window, or a child of another program's window");
        return nullptr;
    }
    if (child) layer.needX11 = true;
    if (!StartVideo()) return nullptr;
    SDL_Window* sdlWindow = child ? DrawIntoForeignWindow(parent, x, y)
                                  : CreateSdlWindow(windowName, style, x, y, width, height);
    if (sdlWindow == nullptr) return nullptr;

    window = WinapiWindow{};
    window.sdl = sdlWindow;
    window.proc = windowClass->info.lpfnWndProc;
    window.background = windowClass->info.hbrBackground;
    window.cursor = windowClass->info.hCursor;
    window.width = width;
    window.height = height;
    window.alive = true;
    window.foreign = child;
    if (!CreateWindowImage(window)) {
        const DWORD error = GetLastError();
        const std::string reason = layer.lastErrorText;
        ForgetWindow();
        FailWith(error, reason.c_str());
        return nullptr;
    }
    layer.displayFd = FindDisplayFd(sdlWindow);
    if (child) {
        WatchForeignWindow(parent, width, height);
        int nowWide = 0, nowHigh = 0;
        if (ForeignWindowSize(parent, nowWide, nowHigh) && (nowWide != width || nowHigh != height)) {
            QueueInput(WM_SIZE, 0, static_cast<LPARAM>((nowHigh & 0xFFFF) << 16 | (nowWide & 0xFFFF)));
        }
    } else {
        SetXWindowClass(sdlWindow, windowClass->name);  // not another program's window's
        window.xid = X11WindowId(sdlWindow);
    }
    if (window.cursor != nullptr && window.cursor->sdl != nullptr) SDL_SetCursor(window.cursor->sdl);

    if (SendMessageA(&window, WM_CREATE, 0, 0) == -1) {
        ForgetWindow();
        return nullptr;
    }
    // A window made visible needs its first paint, as ShowWindow gives one.
    if ((style & WS_VISIBLE) != 0) {
        if (!child) ShowSdlWindow(window);
        InvalidateRect(&window, nullptr, TRUE);
    }
    return &window;
}

BOOL DestroyWindow(HWND hwnd) {
    WinapiWindow& window = layer.window;
    if (hwnd != &window || !window.alive) return FALSE;
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    KillWindowTimers(hwnd);
    ForgetWindow();
    // Input for the window that was queued behind the close has nowhere to go now.
    layer.input.count = 0;
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int) {
    WinapiWindow& window = layer.window;
    if (hwnd != &window || !window.alive) return FALSE;
    if (window.foreign) return TRUE;  // another program's window, shown as it is
    const bool wasVisible = (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_SHOWN) != 0;
    if (!wasVisible) ShowSdlWindow(window);
    if (!wasVisible) InvalidateRect(hwnd, nullptr, TRUE);  // a newly shown window needs a paint
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (hwnd != &layer.window || !layer.window.alive) return FALSE;
    if (layer.window.invalid) SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    WindowClass* entry = FindClass(className);
    if (entry == nullptr) return FALSE;
    // Win32 keeps a class while a window of it lives.
    if (layer.window.alive && layer.window.proc == entry->info.lpfnWndProc) return FALSE;
    *entry = WindowClass{};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    if (rect == nullptr) return FALSE;
    if (hwnd == &layer.window) {
        if (!layer.window.alive) return FALSE;
        *rect = RECT{0, 0, layer.window.width, layer.window.height};
        return TRUE;
    }
    int width = 0, height = 0;
    if (!IsForeignWindow(hwnd)) return FALSE;
    layer.needX11 = true;
    if (!StartVideo() || !ForeignWindowSize(hwnd, width, height)) return FALSE;
    *rect = RECT{0, 0, width, height};
    return TRUE;
}

SDL_Window* WinapiSdlWindow(HWND hwnd) {
    return hwnd == &layer.window && layer.window.alive ? layer.window.sdl : nullptr;
}
