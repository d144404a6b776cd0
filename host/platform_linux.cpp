// platform_linux.cpp - see platform_pieces.h. The list edit itself is xscreensaver_list.cpp.
#include "host/platform_pieces.h"

#include "host/monitors.h"
#include "host/settings.h"
#include "host/xscreensaver_list.h"
#include "winapi/display/display.h"

static_assert(kMaxCoveredMonitors <= kMaxDisplayMonitors, "the display hands over every monitor the saver covers");

const bool kLinuxOptions = true;

// The setting arrives in the command (--delay), written there by XScreenSaver's settings; there
// is nothing stored to read, and no dialog.
int32_t ReadFrameIntervalSetting() { return kDefaultFrameIntervalMs; }

int ShowSettingsDialog(HWND owner) {
    MessageBoxA(owner,
                "pavo's one setting is the time between frames. XScreenSaver's settings change it; "
                "elsewhere give it to --saver, --root or --window-id as --delay USEC (microseconds, "
                "default 20000).\n",
                "pavo", MB_OK | MB_ICONINFORMATION);
    return 0;
}

ParentWatch WatchParent(HWND) { return ParentWatch{}; }

bool HandleWatchTick(const ParentWatch&, const MSG&, HWND, HWND, bool& loopEnds) {
    loopEnds = false;
    return false;
}

void StopWatching(ParentWatch& watch) { watch = ParentWatch{}; }
