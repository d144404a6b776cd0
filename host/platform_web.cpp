// platform_web.cpp - see platform_pieces.h: pavo in a web page. The page takes Linux's options
// (its query is the command line: ?saver, ?delay=USEC), and has no settings program, no
// XScreenSaver and no parent to watch.
#include "host/platform_pieces.h"

#include "host/settings.h"

const bool kLinuxOptions = true;

int32_t ReadFrameIntervalSetting() { return kDefaultFrameIntervalMs; }

int ShowSettingsDialog(HWND owner) {
    MessageBoxA(owner, "pavo's one setting is the time between frames: give it to ?saver as ?delay=USEC.\n", "pavo",
                MB_OK | MB_ICONINFORMATION);
    return 0;
}

int AddToXScreenSaverList() {
    MessageBoxA(nullptr, "XScreenSaver is a program of X11 desktops: a page has no list of it to add to", "pavo",
                MB_OK | MB_ICONERROR);
    return 2;
}

ParentWatch WatchParent(HWND) { return ParentWatch{}; }

bool HandleWatchTick(const ParentWatch&, const MSG&, HWND, HWND, bool& loopEnds) {
    loopEnds = false;
    return false;
}

void StopWatching(ParentWatch& watch) { watch = ParentWatch{}; }

int RunWallpapers(const RunCommand&) {
    MessageBoxA(nullptr, "a page has no desktop to lie under: it cannot be a wallpaper", "pavo", MB_OK | MB_ICONERROR);
    return 2;
}
