// wallpaper.cpp - see wallpaper.h.
#include "host/wallpaper.h"

namespace {

// Every path returns TRUE, since FALSE would stop the enumeration: a monitor that cannot be read
// or has an empty rectangle is skipped, and the ones after it are still listed.
BOOL CALLBACK NameMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data) {
    MONITORINFOEXA info = {};
    // The size tells GetMonitorInfoA this is the extended structure, the one with szDevice.
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    if (r.right <= r.left || r.bottom <= r.top) return TRUE;  // nothing to draw on
    reinterpret_cast<std::vector<NamedMonitor>*>(data)->push_back(NamedMonitor{info.szDevice, r});
    return TRUE;
}

}  // namespace

std::vector<NamedMonitor> ListNamedMonitors() {
    std::vector<NamedMonitor> monitors;
    // The callback runs before this call returns, so a pointer to the local vector is good.
    EnumDisplayMonitors(nullptr, nullptr, NameMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

// Enumerates anew on each call; `rect` is written only when the name is found.
bool FindNamedMonitor(const std::string& name, RECT& rect) {
    for (const NamedMonitor& monitor : ListNamedMonitors()) {
        if (monitor.name != name) continue;
        rect = monitor.rect;
        return true;
    }
    return false;
}
