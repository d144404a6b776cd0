// monitors.cpp - see monitors.h.
#include "host/monitors.h"

#include "host/host.h"

namespace {

// The other monitors' rectangles, in EnumDisplayMonitors' order, at most kMaxMonitorCovers.
struct MonitorList {
    RECT rects[kMaxMonitorCovers] = {};
    int count = 0;
};

// State of the covers between calls. `windows` is packed: its first `count` entries are live, and
// `count` can be below covered.count when a window could not be made.
struct MonitorCovers {
    HINSTANCE instance = nullptr;
    bool classRegistered = false;
    MonitorList covered;  // what the windows cover
    HWND windows[kMaxMonitorCovers] = {};
    int count = 0;
    DWORD lastCheckMs = 0;
};

MonitorCovers covers;

// TRUE moves the enumeration on, so a monitor that is primary, empty or unreadable is skipped
// without ending the listing.
BOOL CALLBACK ListMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data) {
    MonitorList& list = *reinterpret_cast<MonitorList*>(data);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY) != 0) return TRUE;
    const RECT& r = info.rcMonitor;
    if (r.right <= r.left || r.bottom <= r.top) return TRUE;  // nothing to cover
    // The array is full; FALSE stops the enumeration before a write past its end.
    if (list.count == kMaxMonitorCovers) return FALSE;
    list.rects[list.count++] = r;
    return TRUE;
}

// The other monitors; false, with the line to say, when there are more than can be covered.
bool ListOtherMonitors(MonitorList& list, std::string& error) {
    list = MonitorList{};
    EnumDisplayMonitors(nullptr, nullptr, ListMonitor, reinterpret_cast<LPARAM>(&list));
    // The count is the system's, which may know of monitors past those it lists.
    const int total = GetSystemMetrics(SM_CMONITORS);
    // The total includes the primary: 64 monitors leave 63 others, just what `rects` holds.
    if (total <= kMaxCoveredMonitors) return true;
    error = "there are " + std::to_string(total) + " monitors, and the screensaver can cover at most " +
            std::to_string(kMaxCoveredMonitors);
    return false;
}

// Compares position by position, so the same monitors listed in another order count as a change.
bool SameMonitors(const MonitorList& a, const MonitorList& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i) {
        const RECT& p = a.rects[i];
        const RECT& q = b.rects[i];
        if (p.left != q.left || p.top != q.top || p.right != q.right || p.bottom != q.bottom) return false;
    }
    return true;
}

void DestroyCovers() {
    for (int i = 0; i < covers.count; ++i) DestroyWindow(covers.windows[i]);
    covers.count = 0;
    covers.covered = MonitorList{};
}

// Appends to covers.windows without a bounds check, so covers.count must be 0 on entry.
void Cover(const MonitorList& list) {
    for (int i = 0; i < list.count; ++i) {
        const RECT& r = list.rects[i];
        HWND cover = CreateWindowExA(WS_EX_TOPMOST, kBlankClassName, "", WS_POPUP, r.left, r.top, r.right - r.left,
                                     r.bottom - r.top, nullptr, nullptr, covers.instance, nullptr);
        if (cover == nullptr) continue;
        // Shown without taking the activation from the animation: its loss ends the screensaver.
        ShowWindow(cover, SW_SHOWNOACTIVATE);
        covers.windows[covers.count++] = cover;
    }
    // The whole list is kept even if a window failed, so FollowMonitorChanges tries that monitor
    // again only after the monitors change.
    covers.covered = list;
}

}  // namespace

bool CoverOtherMonitors(HINSTANCE instance, HBRUSH background, HCURSOR cursor, std::string& error) {
    covers.instance = instance;
    if (!covers.classRegistered) {
        WNDCLASSA blankClass = {};
        blankClass.lpfnWndProc = BlankWindowProc;
        blankClass.hInstance = instance;
        blankClass.hCursor = cursor;
        blankClass.hbrBackground = background;
        blankClass.lpszClassName = kBlankClassName;
        covers.classRegistered = RegisterClassA(&blankClass) != 0;
    }
    MonitorList list;
    if (!ListOtherMonitors(list, error)) return false;
    // Without the class there are no covers, yet the run goes on; MonitorCheckDue and
    // FollowMonitorChanges then do nothing.
    if (covers.classRegistered) Cover(list);
    return true;
}

bool FollowMonitorChanges(std::string& error) {
    if (!covers.classRegistered) return true;
    MonitorList now;
    // Too many monitors ends the call here, with the present covers still up.
    if (!ListOtherMonitors(now, error)) return false;
    if (SameMonitors(now, covers.covered)) return true;
    DestroyCovers();
    Cover(now);
    return true;
}

bool MonitorCheckDue(DWORD nowMs) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x000002E8 is
    // 256 + 744 = 1000 ms, so a check is due.
    if (!covers.classRegistered || nowMs - covers.lastCheckMs < kMonitorCheckIntervalMs) return false;
    covers.lastCheckMs = nowMs;
    return true;
}

void ReleaseMonitorCovers() {
    // Windows go first, since a class with open windows cannot be unregistered. With nothing
    // covered or registered, this only resets the state.
    DestroyCovers();
    if (covers.classRegistered) UnregisterClassA(kBlankClassName, covers.instance);
    covers = MonitorCovers{};
}
