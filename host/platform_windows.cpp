// platform_windows.cpp - see platform_pieces.h; the settings themselves are settings_windows.cpp.
#include "host/platform_pieces.h"

const bool kLinuxOptions = false;

int AddToXScreenSaverList() { return 2; }

ParentWatch WatchParent(HWND parent) {
    ParentWatch watch;
    DWORD processId = 0;
    GetWindowThreadProcessId(parent, &processId);
    // If the process cannot be opened, the handle stays null and HandleWatchTick judges by
    // IsWindow alone.
    if (processId != 0 && processId != GetCurrentProcessId()) {
        watch.process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    }
    // With no window the system picks the timer's id, and its WM_TIMER arrives with a null hwnd;
    // HandleWatchTick recognises the tick by both.
    watch.timer = SetTimer(nullptr, 0, 500, nullptr);
    return watch;
}

bool HandleWatchTick(const ParentWatch& watch, const MSG& message, HWND parent, HWND window, bool& loopEnds) {
    loopEnds = false;
    if (watch.timer == 0 || message.hwnd != nullptr || message.message != WM_TIMER || message.wParam != watch.timer) {
        return false;
    }
    // A process handle is signalled once the process ends; the zero timeout only polls, so the
    // loop never waits here.
    const bool gone =
        !IsWindow(parent) || (watch.process != nullptr && WaitForSingleObject(watch.process, 0) == WAIT_OBJECT_0);
    if (!gone) return true;
    if (IsWindow(window)) {
        DestroyWindow(window);
    } else {
        loopEnds = true;
    }
    return true;
}

void StopWatching(ParentWatch& watch) {
    if (watch.timer != 0) KillTimer(nullptr, watch.timer);
    if (watch.process != nullptr) CloseHandle(watch.process);
    watch = ParentWatch{};
}

// Windows shows a wallpaper behind the desktop's icons only in its own shell's desktop window,
// which the command line does not reach: --wallpaper is Linux's.
int RunWallpapers(const RunCommand&) {
    MessageBoxA(nullptr, "pavo's wallpaper is Linux's: this build has none", "pavo", MB_OK | MB_ICONERROR);
    return 2;
}
