// system.cpp - system queries, the message box, and the layer's start, end and reset.
//
// Provides GetSystemMetrics (the primary's size, the virtual screen, SM_CMONITORS),
// GetModuleHandleA (null: the program), GetModuleFileNameA, GetCursorPos, EnumDisplayMonitors,
// GetMonitorInfoA, MessageBoxA, timeBeginPeriod and timeEndPeriod, and the layer's own
// WinapiShutdown, WinapiResetLayer and WinapiWindowAlive. Differs from Win32: MessageBoxA prints
// instead of showing a box and returns IDOK at once; the timer-period calls do nothing (timers here
// keep to the millisecond already); a monitor's work area is all of it; the enumeration lists the
// first kMaxMonitors monitors, while SM_CMONITORS counts every one.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "winapi/display/display.h"
#include "winapi/display/test_hooks.h"
#include "winapi/errors.h"
#include "winapi/layer_state.h"
#include "winapi/queue.h"
#include "winapi/signals.h"
#include "winapi/winapi_layer.h"

Layer layer;

namespace {

// The monitors as the display gives them now, into the layer's handles for the first
// kMaxMonitors of them; how many there are.
int ReadMonitors() {
    DisplayMonitor monitors[kMaxMonitors];
    const int total = DisplayStart() ? DisplayMonitors(monitors, kMaxMonitors) : 0;
    const int count = total < kMaxMonitors ? total : kMaxMonitors;
    for (int i = 0; i < count; ++i) {
        const DisplayRect& r = monitors[i].rect;
        layer.monitors[i].rect = RECT{r.left, r.top, r.right, r.bottom};
        layer.monitors[i].primary = monitors[i].primary;
        layer.monitors[i].known = true;
        std::memcpy(layer.monitors[i].name, monitors[i].name, sizeof layer.monitors[i].name);
    }
    for (int i = count; i < kMaxMonitors; ++i) layer.monitors[i] = WinapiMonitor{};
    return total;
}

}  // namespace

// The screen in device pixels, as Windows gives it to a program that declares itself DPI-aware:
// the primary monitor, and the virtual screen around all of them.
int GetSystemMetrics(int index) {
    if (index == SM_CXSCREEN || index == SM_CYSCREEN) {
        DisplaySize pixels, points;
        if (!DisplayStart() || !DisplayScreenSize(pixels, points)) {
            FailFromDisplay();
            return 0;
        }
        return index == SM_CXSCREEN ? pixels.width : pixels.height;
    }
    if (index == SM_CXDRAG || index == SM_CYDRAG) {
        // Windows' 4 pixels at 96 dots an inch, scaled as Windows scales them for a DPI-aware
        // program: by the display's pixels a point (an output's scale, a page's pixel ratio).
        DisplaySize pixels, points;
        if (!DisplayStart() || !DisplayScreenSize(pixels, points) || points.width <= 0) return 4;
        return static_cast<int>(std::lround(4.0 * pixels.width / points.width));
    }
    if (index < SM_XVIRTUALSCREEN || index > SM_CMONITORS) return 0;
    const int total = ReadMonitors();
    if (index == SM_CMONITORS) return total;
    const int count = total < kMaxMonitors ? total : kMaxMonitors;
    RECT all = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const RECT& r = layer.monitors[i].rect;
        if (i == 0 || r.left < all.left) all.left = r.left;
        if (i == 0 || r.top < all.top) all.top = r.top;
        if (i == 0 || r.right > all.right) all.right = r.right;
        if (i == 0 || r.bottom > all.bottom) all.bottom = r.bottom;
    }
    switch (index) {
        case SM_XVIRTUALSCREEN:
            return all.left;
        case SM_YVIRTUALSCREEN:
            return all.top;
        case SM_CXVIRTUALSCREEN:
            return all.right - all.left;
        default:
            return all.bottom - all.top;
    }
}

HMODULE GetModuleHandleA(LPCSTR moduleName) { return moduleName == nullptr ? &layer.moduleInstance : nullptr; }

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    if ((module != nullptr && module != &layer.moduleInstance) || fileName == nullptr || size == 0) return 0;
#if defined(__EMSCRIPTEN__)
    // A page's program is its script, and the page is built with no file system to ask.
    const int written = std::snprintf(fileName, size, "pavo.js");
    const ssize_t length = written < int(size) ? written : -1;
#else
    const ssize_t length = readlink("/proc/self/exe", fileName, size - 1);
#endif
    if (length < 0) return 0;
    fileName[length] = '\0';
    return static_cast<DWORD>(length);
}

BOOL GetCursorPos(POINT* point) {
    int x = 0, y = 0;
    if (point == nullptr || !DisplayPointer(x, y)) return FALSE;
    *point = POINT{x, y};
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC hdc, const RECT* clip, MONITORENUMPROC callback, LPARAM data) {
    if (hdc != nullptr || clip != nullptr || callback == nullptr) return FALSE;  // not in the subset
    const int total = ReadMonitors();
    if (total == 0) return FALSE;
    for (int i = 0; i < total && i < kMaxMonitors; ++i) {
        RECT rect = layer.monitors[i].rect;
        if (!callback(&layer.monitors[i], nullptr, &rect, data)) break;
    }
    return TRUE;
}

// As the last enumeration found the monitor; its work area is all of it.
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
    const ptrdiff_t index = monitor - layer.monitors;
    if (index < 0 || index >= kMaxMonitors || !monitor->known || info == nullptr ||
        info->cbSize < sizeof(MONITORINFO)) {
        return FALSE;
    }
    info->rcMonitor = monitor->rect;
    info->rcWork = monitor->rect;
    info->dwFlags = monitor->primary ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize >= sizeof(MONITORINFOEXA)) {
        const RECT& r = monitor->rect;
        char* device = static_cast<MONITORINFOEXA*>(info)->szDevice;
        if (monitor->name[0] != '\0') {
            std::snprintf(device, CCHDEVICENAME, "%s", monitor->name);
        } else {
            std::snprintf(device, CCHDEVICENAME, "%dx%d%+d%+d", int(r.right - r.left), int(r.bottom - r.top),
                          int(r.left), int(r.top));
        }
    }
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

MMRESULT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }

DWORD GetTickCount() { return static_cast<DWORD>(NowUs() / 1000); }

MMRESULT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

// =============================================================================================
// The layer's own
// =============================================================================================

void WinapiShutdown() { DisplayShutdown(); }

bool WinapiWindowAlive(HWND hwnd) { return hwnd == &layer.window && layer.window.alive; }

void WinapiResetLayer() {
    // The display's connection and the signal pipe belong to the process, not to one test: they
    // stay as they are. Everything else starts over.
    DisplayReset();
    for (WindowClass& entry : layer.classes) entry = WindowClass{};
    layer.window = WinapiWindow{};
    for (WinapiWindow& cover : layer.covers) cover = WinapiWindow{};
    layer.paintDc = WinapiDc{};
    layer.queue = QueueState{};
    layer.error = ErrorRecord{};
    layer.signals.closeSignalled = 0;
    layer.signals.endRequested = false;
    CancelEndDeadline();
    layer.signals.endDeadlineArmed = 0;
    DrainSignalPipe();
    layer.presents = 0;
    layer.fences = 0;
    layer.presentedCount = 0;
}
