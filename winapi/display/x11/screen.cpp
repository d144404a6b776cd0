// screen.cpp - the primary screen's size on the X11 back end: RandR's primary monitor (SDL's first
// display need not be the primary, and SDL 2.26 keeps its first mode), else SDL's desktop mode.

#include <SDL2/SDL.h>

#include "winapi/display/x11/state.h"
#include "winapi/display/events.h"
#include "winapi/display/x11/x11.h"

bool X11ScreenSize(DisplaySize& pixels, DisplaySize& points) {
    if (!x11.video.started) return false;
    DisplayMonitor primary;
    if (X11RandrMonitors(&primary, 1) >= 1) {
        pixels = DisplaySize{primary.rect.right - primary.rect.left, primary.rect.bottom - primary.rect.top};
        points = pixels;
        return true;
    }
    const ScreenState& screen = x11.screen;
    if (screen.changedWidth > 0) {  // SDL's mode is from before the change
        pixels = DisplaySize{screen.changedWidth, screen.changedHeight};
        points = pixels;
        return true;
    }
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) return false;
    points = DisplaySize{desktop.w, desktop.h};
    pixels = points;
    return true;
}

int X11Monitors(DisplayMonitor* monitors, int capacity) {
    const int count = X11RandrMonitors(monitors, capacity);
    if (count > 0) return count;
    DisplaySize pixels, points;  // without RandR: one monitor, the whole screen
    if (!X11ScreenSize(pixels, points)) return 0;
    monitors[0].rect = DisplayRect{0, 0, pixels.width, pixels.height};
    monitors[0].primary = true;
    return 1;
}

void NoteScreenReported() {
    DisplaySize pixels, points;
    if (!X11ScreenSize(pixels, points)) return;
    x11.screen.reportedWidth = pixels.width;
    x11.screen.reportedHeight = pixels.height;
}

void NoteScreenChange(int width, int height, bool monitorsChanged) {
    ScreenState& screen = x11.screen;
    if (width <= 0 || height <= 0) return;
    if (width == screen.reportedWidth && height == screen.reportedHeight && !monitorsChanged) return;
    screen.changedWidth = screen.reportedWidth = width;
    screen.changedHeight = screen.reportedHeight = height;
    PushSizeEvent(DisplayEventKind::kScreenChanged, width, height);
}

void ForgetScreenChanges() { x11.screen = ScreenState{}; }
