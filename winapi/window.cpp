// window.cpp - window classes and the one window: registering, creating, showing, destroying,
// sending it messages and invalidating it; and covers.
//
// Differs from Win32: one window that paints at a time; further top-level popups made while it
// lives are covers: shown in their class's brush colour over the rectangle asked for, never
// painted, their pointer input sent to the window that paints (which is what the screensaver does
// with either), their cursor hidden. At most four classes; of the styles only WS_POPUP (a
// borderless window; one that covers the screen is full screen where windows cannot place
// themselves), WS_VISIBLE, and WS_CHILD of another program's X window or of the desktop's
// background (GetShellWindow: a wallpaper, placed in the monitors' coordinates, the primary's
// top-left at 0, 0, where Windows counts from the virtual screen's) mean anything; extended
// styles are ignored. The window is created hidden, as Win32 does without WS_VISIBLE, and
// ShowWindow invalidates it so that the first paint follows. The invalid area is kept as one
// rectangle (its bounding box). A failed CreateWindowExA sets the last error, with the display's
// reason in words (its format, no window image, no such window) for FormatMessageA.
#include <cstdint>
#include <cstring>

#include "winapi/display/display.h"
#include "winapi/errors.h"
#include "winapi/layer_state.h"
#include "winapi/queue.h"

namespace {

WindowClass* FindClass(LPCSTR name) {
    if (name == nullptr) return nullptr;
    for (WindowClass& entry : layer.classes) {
        if (entry.used && std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

void ShowNow(WinapiWindow& window) {
    window.showExposePending = true;
    window.wholeShownSinceShow = false;
    DisplayShowWindow();
}

bool IsCover(HWND hwnd) { return hwnd >= layer.covers && hwnd < layer.covers + kMaxCovers && hwnd->alive; }

// An HWND other than the layer's own windows is another program's X window, its handle the
// window's id: a WS_CHILD of it draws into that window itself, covering it whole.
bool IsForeignWindow(HWND hwnd) {
    return hwnd != nullptr && hwnd != &layer.window && hwnd != &layer.shellWindow &&
           !(hwnd >= layer.covers && hwnd < layer.covers + kMaxCovers);
}

HWND CreateCover(const WindowClass& windowClass, DWORD style, int x, int y, int width, int height) {
    WinapiWindow* cover = nullptr;
    for (WinapiWindow& free : layer.covers) {
        if (!free.alive) {
            cover = &free;
            break;
        }
    }
    const WinapiGdiObject* brush = windowClass.info.hbrBackground;
    if (cover == nullptr || brush == nullptr) {
        FailWith(ERROR_NOT_SUPPORTED, "the layer's further windows are covers of one colour, at most 63");
        return nullptr;
    }
    const COLORREF c = brush->color;
    const int id = DisplayOpenCover(DisplayRect{x, y, x + width, y + height}, GetRValue(c), GetGValue(c), GetBValue(c));
    if (id == 0) {
        FailFromDisplay();
        return nullptr;
    }
    *cover = WinapiWindow{};
    cover->proc = windowClass.info.lpfnWndProc;
    cover->background = windowClass.info.hbrBackground;
    cover->width = width;
    cover->height = height;
    cover->alive = true;
    cover->cover = id;
    if (SendMessageA(cover, WM_CREATE, 0, 0) == -1) {
        DisplayCloseCover(id);
        *cover = WinapiWindow{};
        return nullptr;
    }
    if ((style & WS_VISIBLE) != 0) DisplayShowCover(id);
    return cover;
}

unsigned long ForeignWindowId(HWND hwnd) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hwnd)); }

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

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    WindowClass* entry = FindClass(className);
    if (entry == nullptr) return FALSE;
    // Win32 keeps a class while a window of it lives.
    if (layer.window.alive && layer.window.proc == entry->info.lpfnWndProc) return FALSE;
    *entry = WindowClass{};
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
    const WindowClass* windowClass = FindClass(className);
    WinapiWindow& window = layer.window;
    if (windowClass == nullptr || width <= 0 || height <= 0) return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    if (window.alive && !child && (style & WS_POPUP) != 0) return CreateCover(*windowClass, style, x, y, width, height);
    if (window.alive) return nullptr;
    // Children only of X windows of other clients, and of the desktop's background: the layer's
    // own windows have none.
    const bool wallpaper = child && parent == &layer.shellWindow;
    const bool foreign = child && !wallpaper;
    if (child != (parent != nullptr) || (foreign && !IsForeignWindow(parent))) {
        FailWith(ERROR_NOT_SUPPORTED,
                 "the layer makes one top-level window, a wallpaper, or a child of another program's window");
        return nullptr;
    }
    DisplayWindowRequest request;
    request.title = windowName != nullptr ? windowName : "";
    request.className = windowClass->name;
    request.popup = (style & WS_POPUP) != 0;
    request.topmost = (exStyle & WS_EX_TOPMOST) != 0;
    request.x = x;
    request.y = y;
    request.width = width;
    request.height = height;
    request.foreignWindow = foreign ? ForeignWindowId(parent) : 0;
    request.wallpaper = wallpaper;
    if (!DisplayOpenWindow(request)) {
        FailFromDisplay();
        return nullptr;
    }

    window = WinapiWindow{};
    window.proc = windowClass->info.lpfnWndProc;
    window.background = windowClass->info.hbrBackground;
    window.cursor = windowClass->info.hCursor;
    window.width = width;
    window.height = height;
    window.alive = true;
    window.foreign = foreign;
    if (window.cursor != nullptr) DisplaySetCursor(window.cursor->display);

    if (SendMessageA(&window, WM_CREATE, 0, 0) == -1) {
        DisplayCloseWindow();
        window = WinapiWindow{};
        return nullptr;
    }
    // A window made visible needs its first paint, as ShowWindow gives one.
    if ((style & WS_VISIBLE) != 0) {
        if (!foreign) ShowNow(window);
        InvalidateRect(&window, nullptr, TRUE);
    }
    return &window;
}

BOOL DestroyWindow(HWND hwnd) {
    if (IsCover(hwnd)) {
        SendMessageA(hwnd, WM_DESTROY, 0, 0);
        DisplayCloseCover(hwnd->cover);
        *hwnd = WinapiWindow{};
        return TRUE;
    }
    WinapiWindow& window = layer.window;
    if (hwnd != &window || !window.alive) return FALSE;
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    KillWindowTimers(hwnd);
    DisplayCloseWindow();
    window = WinapiWindow{};
    // Input for the window that was queued behind the close has nowhere to go now.
    ClearQueue(layer.queue.input);
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int) {
    if (IsCover(hwnd)) {
        DisplayShowCover(hwnd->cover);
        return TRUE;
    }
    WinapiWindow& window = layer.window;
    if (hwnd != &window || !window.alive) return FALSE;
    if (window.foreign) return TRUE;  // another program's window, shown as it is
    if (DisplayWindowShown()) return TRUE;
    ShowNow(window);
    InvalidateRect(hwnd, nullptr, TRUE);  // a newly shown window needs a paint
    return FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (hwnd != &layer.window || !layer.window.alive) return FALSE;
    if (layer.window.invalid) SendMessageA(hwnd, WM_PAINT, 0, 0);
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
    DisplayNeedX11();
    if (!DisplayStart()) {
        FailFromDisplay();
        return FALSE;
    }
    if (!DisplayForeignWindowSize(ForeignWindowId(hwnd), width, height)) return FALSE;
    *rect = RECT{0, 0, width, height};
    return TRUE;
}

HWND GetShellWindow() { return &layer.shellWindow; }

HWND GetDesktopWindow() {
    const unsigned long root = DisplayRootWindow();
    if (root == 0) {
        FailFromDisplay();
        return nullptr;
    }
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(root));
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsCover(hwnd)) return hwnd->proc(hwnd, msg, wParam, lParam);
    if (hwnd != &layer.window || !layer.window.alive) return 0;
    return layer.window.proc(hwnd, msg, wParam, lParam);
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WinapiWindow& window = layer.window;
    if (hwnd != &window || !window.alive) return FALSE;
    DisplayRect r = rect ? DisplayRect{rect->left, rect->top, rect->right, rect->bottom}
                         : DisplayRect{0, 0, window.width, window.height};
    if (!ClipRect(r, DisplayRect{0, 0, window.width, window.height})) return TRUE;
    if (!window.invalid) {
        window.invalidRect = r;
    } else {
        UniteRect(window.invalidRect, r);
    }
    window.invalid = true;
    if (erase) window.eraseInvalid = true;
    return TRUE;
}
