// screen.cpp - the primary screen's size on the SDL back end: SDL's desktop mode until RandR
// reports a change SDL did not see.
#include "winapi/display/x11/screen.h"

#include <SDL2/SDL.h>

#include "winapi/display/x11/state.h"
#include "winapi/display/events.h"
#include "winapi/display/x11/x11.h"

bool SdlScreenSize(DisplaySize& pixels, DisplaySize& points) {
    if (!x11.video.started) return false;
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

void NoteScreenChange(int width, int height) {
    ScreenState& screen = x11.screen;
    DisplaySize told, points;  // what the surface was told until now
    if (width <= 0 || height <= 0 || !SdlScreenSize(told, points)) return;
    if (width == told.width && height == told.height) return;
    screen.changedWidth = width;
    screen.changedHeight = height;
    PushSizeEvent(DisplayEventKind::kScreenChanged, width, height);
}
