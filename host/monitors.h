// monitors.h - the screensaver's black windows over every monitor but the primary one, so that
// nothing of the desktop shows while it runs and the figure is never cut by a seam between
// monitors. The primary monitor is the main window's: at (0, 0), of the size GetSystemMetrics
// gives.
//
// Up to kMaxMonitorCovers other monitors are covered, in the order EnumDisplayMonitors gives them.
// With more, the screensaver cannot hide the desktop and does not run: it says so. When the
// monitors change while the primary keeps its size, the covers are made anew, so that an added or
// moved monitor is covered and a removed one leaves no window behind. A change is looked for on
// WM_DISPLAYCHANGE and once a second besides: Windows may send the message before its list of
// monitors has caught up, and Wine sends none, not even for a new primary of another size.
//
// Error convention: a cover that cannot be made is left out. More monitors than can be covered
// fail the run: the calls that find them return false with one line in `error`.
#pragma once

#include <string>

#include "host/platform.h"

// The most monitors the screensaver covers, the primary among them.
constexpr int kMaxCoveredMonitors = 64;
constexpr int kMaxMonitorCovers = kMaxCoveredMonitors - 1;
constexpr DWORD kMonitorCheckIntervalMs = 1000;

// Registers the covers' class (once) and covers the other monitors as they are now.
bool CoverOtherMonitors(HINSTANCE instance, HBRUSH background, HCURSOR cursor, std::string& error);

// Makes the covers anew when the other monitors are not the ones covered.
bool FollowMonitorChanges(std::string& error);

// Whether it is time to look for changes, at most once every kMonitorCheckIntervalMs while
// there are covers to keep: asked on each frame tick.
bool MonitorCheckDue(DWORD nowMs);

// Takes the covers away and unregisters their class: at the run's end.
void ReleaseMonitorCovers();
