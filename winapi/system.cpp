// system.cpp - system queries, the message box, and the layer's start, end and reset.
//
// Provides GetSystemMetrics (SM_CXSCREEN, SM_CYSCREEN), GetModuleHandleA (null: the program),
// GetModuleFileNameA, GetCursorPos, EnumDisplayMonitors, GetMonitorInfoA, MessageBoxA,
// timeBeginPeriod and timeEndPeriod, and the layer's own WinapiShutdown, WinapiResetLayer and
// WinapiSdlWindow. Differs from Win32: MessageBoxA prints instead of showing a box and returns
// IDOK at once; the timer-period calls do nothing (timers here keep to the millisecond already);
// one monitor, the primary one.
#include <unistd.h>

#include <cstdio>

#include "winapi/display/display.h"
#include "winapi/errors.h"
#include "winapi/layer_state.h"
#include "winapi/queue.h"
#include "winapi/signals.h"
#include "winapi/winapi_layer.h"

Layer layer;

// The screen in device pixels, as Windows gives it to a program that declares itself DPI-aware.
int GetSystemMetrics(int index) {
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
    DisplaySize pixels, points;
    if (!DisplayStart() || !DisplayScreenSize(pixels, points)) {
        FailFromDisplay();
        return 0;
    }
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
    int x = 0, y = 0;
    if (point == nullptr || !DisplayPointer(x, y)) return FALSE;
    *point = POINT{x, y};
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

MMRESULT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }

DWORD GetTickCount() { return static_cast<DWORD>(NowUs() / 1000); }

MMRESULT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

// =============================================================================================
// The layer's own
// =============================================================================================

void WinapiShutdown() { DisplayShutdown(); }

SDL_Window* WinapiSdlWindow(HWND hwnd) {
    return hwnd == &layer.window && layer.window.alive ? DisplaySdlWindow() : nullptr;
}

void WinapiResetLayer() {
    // The display's connection and the signal pipe belong to the process, not to one test: they
    // stay as they are. Everything else starts over.
    DisplayReset();
    for (WindowClass& entry : layer.classes) entry = WindowClass{};
    layer.window = WinapiWindow{};
    layer.paintDc = WinapiDc{};
    layer.queue = QueueState{};
    layer.error = ErrorRecord{};
    layer.signals.closeSignalled = 0;
    layer.signals.endRequested = false;
    DrainSignalPipe();
    layer.presents = 0;
    layer.fences = 0;
    layer.presentedCount = 0;
}
