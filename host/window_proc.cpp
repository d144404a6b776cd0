// window_proc.cpp - the window procedure: timer ticks, painting and the four keys.

#include <vector>

#include "host/host.h"
#include "host/monitors.h"
#include "host/wallpaper.h"

#include "geometry/hypercube.h"
#include "raster/raster.h"
#include "render/render_frame.h"

HostState hostState;

namespace {

void RestartTimer(HWND hwnd) {
    KillTimer(hwnd, kFrameTimer);
    SetTimer(hwnd, kFrameTimer, static_cast<UINT>(hostState.timerInterval), nullptr);
}

// Auto-repeat presses arrive as further WM_KEYDOWN messages and act like presses.
void OnKey(HWND hwnd, WPARAM key) {
    switch (key) {
        case VK_PAUSE:
            if (hostState.animationRunning) {
                KillTimer(hwnd, kFrameTimer);
                hostState.animationRunning = false;
            } else {
                SetTimer(hwnd, kFrameTimer, static_cast<UINT>(hostState.timerInterval), nullptr);
                hostState.animationRunning = true;
            }
            break;
        case VK_ESCAPE:
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            break;
        case VK_PRIOR:  // Page Up: faster, down to 0 (the system then applies its minimum)
            if (hostState.timerInterval != 0) hostState.timerInterval -= 1;
            RestartTimer(hwnd);
            break;
        case VK_NEXT:  // Page Down: slower
            hostState.timerInterval += 1;
            RestartTimer(hwnd);
            break;
        default:
            break;  // every other key does nothing, not even its default handling
    }
}

// Where the monitors' coordinates begin: the virtual screen's top-left, from the primary's.
POINT VirtualScreenOrigin() { return POINT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN)}; }

// How far the pointer is from where it started, counted from the virtual screen's top-left: a
// new primary moves the coordinates of the pointer, which count from the primary, and the
// virtual screen's origin with them, but not the one from the other. False where the system
// cannot say where the pointer is.
bool PointerFromStart(POINT& offset) {
    POINT now = {0, 0};
    if (!GetCursorPos(&now)) return false;
    const POINT origin = VirtualScreenOrigin();
    offset.x = (now.x - origin.x) - (hostState.pointerAtStart.x - hostState.screenOrigin.x);
    offset.y = (now.y - origin.y) - (hostState.pointerAtStart.y - hostState.screenOrigin.y);
    return true;
}

// The allowance across (SM_CXDRAG) or down (SM_CYDRAG): twice the system's drag threshold,
// which Windows scales with the screen's dots an inch: 8 pixels at 96, 24 in a page at three
// device pixels a CSS pixel.
LONG PointerSlack(int dragMetric) {
    const int drag = GetSystemMetrics(dragMetric);
    return drag > 0 ? 2 * drag : kPointerSlack;
}

// The allowance across and down, asked of the system once a look (a display may ask its server).
POINT PointerSlack() { return POINT{PointerSlack(SM_CXDRAG), PointerSlack(SM_CYDRAG)}; }

bool WithinSlack(LONG dx, LONG dy, const POINT& slack) {
    return dx <= slack.x && dx >= -slack.x && dy <= slack.y && dy >= -slack.y;
}

// Whether the pointer is more than a little from where it started.
bool PointerAway() {
    POINT offset = {0, 0};
    return PointerFromStart(offset) && !WithinSlack(offset.x, offset.y, PointerSlack());
}

BOOL CALLBACK AddMonitorCorner(HMONITOR, HDC, RECT* rect, LPARAM data) {
    reinterpret_cast<std::vector<POINT>*>(data)->push_back(POINT{rect->left, rect->top});
    return TRUE;
}

// Whether the pointer seems to have moved by just the step from one monitor's top-left to
// another's: the mark of a look that took the pointer's coordinates and the origin from either
// side of a change of primary (the one before, the other after), not of a hand on the mouse.
bool MovedByAPrimaryChange() {
    POINT offset = {0, 0};
    if (!PointerFromStart(offset)) return false;
    std::vector<POINT> corners;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitorCorner, reinterpret_cast<LPARAM>(&corners));
    const POINT slack = PointerSlack();
    for (const POINT& a : corners) {
        for (const POINT& b : corners) {
            if ((a.x != b.x || a.y != b.y) && WithinSlack(offset.x - (a.x - b.x), offset.y - (a.y - b.y), slack)) {
                return true;
            }
        }
    }
    return false;
}

// A move away ends the screensaver once it is still away a moment later. The system changes the
// pointer's coordinates and the origin one after the other as the monitors change (Wine, with
// swaps of the primary in quick succession: a look between the two saw a move no one made); a
// user's move stays. The second look comes with the next move or tick after kMoveConfirmMs.
bool PointerMovedAway() {
    if (!PointerAway()) {
        hostState.moveSeenMs = 0;
        return false;
    }
    const DWORD now = GetTickCount();
    if (hostState.moveSeenMs == 0) {
        hostState.moveSeenMs = now != 0 ? now : 1;
        return false;
    }
    if (now - hostState.moveSeenMs < kMoveConfirmMs) return false;
    // Away by a step between monitors, still: the start itself was taken across a change.
    if (MovedByAPrimaryChange()) {
        TakePointerAtStart();
        return false;
    }
    return true;
}

// What ends the screensaver: any key or button, the pointer moved more than a few pixels (a
// little jitter is not the user), or another program's window taking over. (Activation moving
// between the screensaver's own windows, the animation and the black covers of other monitors,
// is not a reason: WM_ACTIVATEAPP tells the other program's apart.)
bool EndsScreensaver(UINT message, WPARAM wParam) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            return true;
        case WM_MOUSEMOVE:
            if (!hostState.pointerKnown) {
                TakePointerAtStart();
                return false;
            }
            return PointerMovedAway();
        case WM_TIMER:
            return hostState.moveSeenMs != 0 && PointerMovedAway();
        case WM_ACTIVATEAPP:
            // Only a loss of what this run's window had: a deactivation of the window a restart
            // at a new size closed may come after the new one opened.
            if (wParam != FALSE) hostState.activatedThisRun = true;
            return wParam == FALSE && hostState.activatedThisRun;
        default:
            return false;
    }
}

// Covers the monitors as they are now; where there are too many to cover, the run ends, saying so.
void FollowMonitorsOrEnd(HWND hwnd) {
    std::string error;
    if (FollowMonitorChanges(error) || !hostState.failure.empty()) return;
    hostState.failure = error;
    DestroyWindow(hwnd);
}

// Closes the animation's window, once: closing it deactivates it, which would end it again.
void EndScreensaver() {
    // Starting over at a new size closes the window, and the activation leaves with it: that is
    // no user's return.
    if (hostState.ending || hostState.mainWindow == nullptr || hostState.restartAtNewSize) return;
    hostState.ending = true;
    SendMessageA(hostState.mainWindow, WM_CLOSE, 0, 0);
}

bool CoversWindow(const RECT& r) {
    return r.left <= 0 && r.top <= 0 && r.right >= frameBuffer.width && r.bottom >= frameBuffer.height;
}

void CopyToWindow(HDC dc, const FrameArea& copy) {
    if (copy.right <= copy.left || copy.top <= copy.bottom) return;
    // Destination rows count from the top of the window; the source's from the bottom.
    const int32_t height = frameBuffer.height;
    StretchDIBits(dc, copy.left, height - copy.top, copy.right - copy.left, copy.top - copy.bottom, copy.left,
                  copy.bottom, copy.right - copy.left, copy.top - copy.bottom, frameBuffer.pixels,
                  &hostState.bitmapInfo, DIB_RGB_COLORS, SRCCOPY);
}

// One frame: composed into the buffer, then copied to the window. When the window already shows
// the previous frame only the parts this frame changed are copied, one call each, so that the
// copy and the display's work follow the strokes rather than the box around them; the picture
// is the same.
void OnPaint(HWND hwnd) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RenderFrame();
    if (hostState.windowShowsLastFrame && CoversWindow(paint.rcPaint)) {
        const ChangedRectangles& parts = ChangedParts();
        for (int32_t i = 0; i < parts.count; ++i) CopyToWindow(dc, parts.rect[i]);
    } else {
        CopyToWindow(dc, FrameArea{0, 0, frameBuffer.width, frameBuffer.height});
    }
    hostState.windowShowsLastFrame = CoversWindow(paint.rcPaint);
    AdvanceAngles();  // once per painted frame, never per tick
    EndPaint(hwnd, &paint);
}

// The monitors changed, the primary now `width` x `height`: at a new size the animation starts
// over (the window closes, and the run begins again at the new size); otherwise it carries on,
// and the screensaver covers the other monitors as they are now. True when the window closed.
bool OnMonitorsChanged(HWND hwnd, int width, int height) {
    if (width > 0 && height > 0 && (width != frameBuffer.width || height != frameBuffer.height)) {
        hostState.restartAtNewSize = true;
        ReleaseMonitorCovers();  // the next run covers the monitors as they are then
        DestroyWindow(hwnd);
        return true;
    }
    if (hostState.mode == RunMode::kScreensaver) {
        FollowMonitorsOrEnd(hwnd);
        if (!hostState.failure.empty()) return true;
        // The pointer's coordinates count from the primary monitor, which may have moved under
        // it: its place is taken anew, or a still pointer would look moved.
        TakePointerAtStart();
    }
    return false;
}

// The screensaver's own look at the monitors, once a second: Windows may report a change before
// its list is new, and Wine reports none at all, not even of a new primary of another size. A
// primary whose size is not the frame's starts the animation over, as WM_DISPLAYCHANGE would;
// otherwise the covers follow the others.
void CheckMonitors(HWND hwnd) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (width > 0 && height > 0 && (width != frameBuffer.width || height != frameBuffer.height)) {
        OnMonitorsChanged(hwnd, width, height);
        return;
    }
    FollowMonitorsOrEnd(hwnd);
}

// A wallpaper follows its monitor: gone, its animation ends; at another size or place it starts
// over there. Looked at as the monitors change and once a second besides (a monitor beside the
// primary may change with no WM_DISPLAYCHANGE).
void FollowWallpaperMonitor(HWND hwnd) {
    hostState.wallpaperCheckedMs = GetTickCount();
    RECT now = {};
    const RECT& was = hostState.wallpaperMonitor;
    if (!FindNamedMonitor(hostState.wallpaperName, now)) {
        DestroyWindow(hwnd);
        return;
    }
    if (now.left == was.left && now.top == was.top && now.right == was.right && now.bottom == was.bottom) return;
    hostState.restartAtNewSize = true;
    DestroyWindow(hwnd);
}

// A wallpaper takes no input: no key (Alt+F4 neither), button or move does anything.
bool WallpaperHandles(HWND hwnd, UINT message) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return true;
        case WM_DISPLAYCHANGE:
            FollowWallpaperMonitor(hwnd);
            return true;
        case WM_TIMER:
            if (GetTickCount() - hostState.wallpaperCheckedMs >= kMonitorCheckIntervalMs) FollowWallpaperMonitor(hwnd);
            return false;  // and the frame's tick
        default:
            return false;
    }
}

}  // namespace

void ClearRunEnd() {
    hostState.activatedThisRun = false;
    hostState.ending = false;
    hostState.restartAtNewSize = false;
    hostState.failure.clear();
}

// Takes where the pointer is now as where it started, and where the monitors' coordinates begin.
void TakePointerAtStart() {
    hostState.pointerKnown = GetCursorPos(&hostState.pointerAtStart) != FALSE;
    hostState.screenOrigin = VirtualScreenOrigin();
    hostState.moveSeenMs = 0;
}

void FillBitmapHeader(BITMAPINFO& info, int32_t width, int32_t height) {
    info = BITMAPINFO{};
    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;  // positive: the buffer is bottom-up
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(FrameByteCount(width, height));
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hostState.mode == RunMode::kWallpaper && WallpaperHandles(hwnd, message)) return 0;
    if (hostState.mode == RunMode::kScreensaver && EndsScreensaver(message, wParam)) {
        EndScreensaver();
        return 0;
    }
    if (hostState.mode == RunMode::kGivenWindow) {
        if (message == WM_KEYDOWN) return 0;  // the preview reads no keys
        if (message == WM_SIZE && (LOWORD(lParam) != frameBuffer.width || HIWORD(lParam) != frameBuffer.height)) {
            hostState.restartAtNewSize = true;  // a frame buffer of the new size, from the start
            DestroyWindow(hwnd);
            return 0;
        }
    }
    // The screen changed size (a monitor's resolution, or the monitor itself): the full-screen
    // window and its frame buffer follow it, from the start, as the preview follows its window.
    if (message == WM_DISPLAYCHANGE && hostState.mode != RunMode::kGivenWindow &&
        hostState.mode != RunMode::kWallpaper) {
        if (OnMonitorsChanged(hwnd, LOWORD(lParam), HIWORD(lParam))) return 0;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    switch (message) {
        case WM_CREATE:
            return 1;  // the design's value: anything but -1 lets creation go on
        case WM_DESTROY:
            KillTimer(hwnd, kFrameTimer);
            PostQuitMessage(0);
            return 0;
        case WM_ERASEBKGND:
            hostState.windowShowsLastFrame = false;  // the background now covers the picture
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_PAINT:
            OnPaint(hwnd);
            return 0;
        case WM_TIMER:
            // No erase: frames follow each other without a black flash.
            InvalidateRect(hwnd, &hostState.invalidRect, FALSE);
            if (hostState.mode == RunMode::kScreensaver && MonitorCheckDue(GetTickCount())) CheckMonitors(hwnd);
            return 0;
        case WM_KEYDOWN:
            OnKey(hwnd, wParam);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK BlankWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (EndsScreensaver(message, wParam)) {
        EndScreensaver();
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
