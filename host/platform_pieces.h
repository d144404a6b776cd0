// platform_pieces.h - what the host does differently on each platform, behind one interface:
// host/platform_windows.cpp on Windows, host/platform_linux.cpp (with wallpapers_linux.cpp) on
// Linux, host/platform_web.cpp in a page. main.cpp calls these and stays free of #ifdefs.
//
// Error convention: as settings.h; the watch cannot fail (where a parent cannot be watched, it
// is simply never reported gone).
#pragma once

#include <cstdint>

#include "host/platform.h"
#include "host/run_command.h"

// Whether the command line takes the options of Linux's screensavers (run_command.h).
extern const bool kLinuxOptions;

// The screensaver's setting (settings.h): the stored one on Windows, the default on Linux,
// where it arrives in the command as --delay.
int32_t ReadFrameIntervalSetting();

// /c: the settings dialog on Windows; on Linux a message saying where the one setting is.
// Returns the process's exit status.
int ShowSettingsDialog(HWND owner);

// --add-to-xscreensaver (xscreensaver_list.h); XScreenSaver is a Linux program, and on Windows
// this says so with status 2.
int AddToXScreenSaverList();

// --wallpaper (wallpaper.h): an animation on every monitor, each in a process of its own, until
// SIGTERM or SIGINT ends them all (status 0); a lost display, or an animation that fails, ends
// them with its one line and status 1. Linux's alone: elsewhere it says so, status 2.
int RunWallpapers(const RunCommand& command);

// The preview's window belongs to another process, the settings program. Under Wine, when that
// program ends without destroying its window, the preview's own window goes with it without a
// WM_DESTROY, and the frame timer with it: nothing would wake the loop again. A timer of the
// thread's own, tied to no window, checks twice a second that the settings program is there.
// On Linux the layer reports a vanished parent itself, and the watch does nothing.
struct ParentWatch {
    void* process = nullptr;  // the settings program's process handle
    UINT_PTR timer = 0;
};

ParentWatch WatchParent(HWND parent);

// Whether `message` is the watch's tick, which is then handled here and not dispatched: when
// the settings program has gone, `window` is closed, or `loopEnds` is set when it went with its
// parent unannounced.
bool HandleWatchTick(const ParentWatch& watch, const MSG& message, HWND parent, HWND window, bool& loopEnds);

void StopWatching(ParentWatch& watch);
