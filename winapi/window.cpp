// window.cpp - window classes and the one window: registering, creating, showing, destroying.
//
// Provides RegisterClassA, CreateWindowExA, DestroyWindow, ShowWindow and UpdateWindow. Differs
// from Win32: one top-level window at a time (a second CreateWindowExA fails), at most four
// classes, and of the styles only WS_POPUP means anything (a borderless SDL window). The window
// is created hidden, as Win32 does without WS_VISIBLE, and ShowWindow invalidates it so that the
// first paint follows. A failed CreateWindowExA sets the last error, with the reason in words
// (the display's format, or no memory for the window image) for FormatMessageA. Depends on SDL's windows and, on X11, Xlib for the window's class name.
#include "winapi/layer.h"
#include "winapi/winapi_sdl.h"

#include <cstdio>
#include <cstring>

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

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, LPVOID) {
    const WindowClass* windowClass = FindClass(className);
    WinapiWindow& window = layer.window;
    if (windowClass == nullptr || window.alive || width <= 0 || height <= 0 || !StartVideo()) {
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if ((style & WS_POPUP) != 0) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* sdlWindow = SDL_CreateWindow(windowName ? windowName : "", x, y, width, height, flags);
    if (sdlWindow == nullptr) {
        FailWith(ERROR_NOT_ENOUGH_MEMORY, SDL_GetError());
        return nullptr;
    }
    // A window that could never show a picture is a failure now, not a black screen later: on a
    // display whose format the copy cannot write, or without memory for the window image.
    const char* undrawable = UndrawableDisplayReason(sdlWindow);
    if (*undrawable != '\0' || SDL_GetWindowSurface(sdlWindow) == nullptr) {
        char text[160];
        if (*undrawable == '\0') {
            std::snprintf(text, sizeof text, "not enough memory for the %dx%d window image", width, height);
        }
        FailWith(*undrawable != '\0' ? ERROR_NOT_SUPPORTED : ERROR_NOT_ENOUGH_MEMORY,
                 *undrawable != '\0' ? undrawable : text);
        SDL_DestroyWindow(sdlWindow);
        return nullptr;
    }

    window = WinapiWindow{};
    window.sdl = sdlWindow;
    window.proc = windowClass->info.lpfnWndProc;
    window.background = windowClass->info.hbrBackground;
    window.cursor = windowClass->info.hCursor;
    window.width = width;
    window.height = height;
    window.alive = true;
    layer.displayFd = FindDisplayFd(sdlWindow);
    SetXWindowClass(sdlWindow, windowClass->name);
    if (window.cursor != nullptr && window.cursor->sdl != nullptr) SDL_SetCursor(window.cursor->sdl);

    if (SendMessageA(&window, WM_CREATE, 0, 0) == -1) {
        window.alive = false;
        SDL_DestroyWindow(sdlWindow);
        window = WinapiWindow{};
        layer.displayFd = -1;
        return nullptr;
    }
    return &window;
}

BOOL DestroyWindow(HWND hwnd) {
    WinapiWindow& window = layer.window;
    if (hwnd != &window || !window.alive) return FALSE;
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    KillWindowTimers(hwnd);
    window.alive = false;
    SDL_DestroyWindow(window.sdl);
    window = WinapiWindow{};
    layer.displayFd = -1;
    // Input for the window that was queued behind the close has nowhere to go now.
    layer.input.count = 0;
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int) {
    WinapiWindow& window = layer.window;
    if (hwnd != &window || !window.alive) return FALSE;
    const bool wasVisible = (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_SHOWN) != 0;
    SDL_ShowWindow(window.sdl);
    if (!wasVisible) InvalidateRect(hwnd, nullptr, TRUE);  // a newly shown window needs a paint
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (hwnd != &layer.window || !layer.window.alive) return FALSE;
    if (layer.window.invalid) SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

SDL_Window* WinapiSdlWindow(HWND hwnd) {
    return hwnd == &layer.window && layer.window.alive ? layer.window.sdl : nullptr;
}
