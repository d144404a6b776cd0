// wallpaper.h - pavo as a live wallpaper: below every window, an animation of its own on each
// monitor, each in a process of its own (this program again, the monitor named in
// PAVO_WALLPAPER_MONITOR). RunWallpapers (platform_pieces.h) starts them and follows the
// monitors; each animation finds its monitor by name here, and follows it while it runs: at a
// new size or place it starts over there, and with its monitor gone it ends.
//
// Error convention: none; a monitor that is not there is simply not found.
#pragma once

#include <string>
#include <vector>

#include "host/platform.h"

constexpr char kWallpaperMonitorVariable[] = "PAVO_WALLPAPER_MONITOR";

struct NamedMonitor {
    std::string name;  // GetMonitorInfoA's device name: the same while it stays connected
    RECT rect = {0, 0, 0, 0};
};

// The monitors now, in EnumDisplayMonitors' order.
std::vector<NamedMonitor> ListNamedMonitors();

// Where the monitor `name` is now; false when it is not there.
bool FindNamedMonitor(const std::string& name, RECT& rect);
