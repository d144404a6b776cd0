// screen.cpp - the primary screen's size: SDL's desktop mode until the display reports a change
// SDL did not see.
#include "winapi/display/screen.h"

#include <SDL2/SDL.h>

#include "winapi/display/display_state.h"
#include "winapi/display/events.h"

bool DisplayScreenSize(DisplaySize& pixels, DisplaySize& points) {
    if (!display.video.started) return false;
    const ScreenState& screen = display.screen;
    if (screen.changedWidth > 0) {  // SDL's mode is from before the change
        pixels = DisplaySize{screen.changedWidth, screen.changedHeight};
        // The output's whole scale: a fractional one is larger, which only makes the window
        // asked for smaller than the screen before full screen takes over.
        const int scale = display.video.wayland ? screen.changedScale : 1;
        points = DisplaySize{pixels.width / scale, pixels.height / scale};
        return true;
    }
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) return false;
    points = DisplaySize{desktop.w, desktop.h};
    pixels = points;
    // SDL's Wayland desktop mode is the output's size in the compositor's points; the output's own
    // mode, in device pixels, is the display's first (the others are modes SDL emulates by scaling).
    SDL_DisplayMode native;
    if (display.video.wayland && SDL_GetDisplayMode(0, 0, &native) == 0 && native.w >= desktop.w &&
        native.h >= desktop.h) {
        pixels = DisplaySize{native.w, native.h};
    }
    return true;
}

void NoteScreenChange(int width, int height, int scale) {
    ScreenState& screen = display.screen;
    if (screen.changedWidth > 0) screen.changedScale = scale;
    DisplaySize told, points;  // what the surface was told until now
    if (width <= 0 || height <= 0 || !DisplayScreenSize(told, points)) return;
    if (width == told.width && height == told.height) return;
    screen.changedWidth = width;
    screen.changedHeight = height;
    screen.changedScale = scale;
    PushSizeEvent(DisplayEventKind::kScreenChanged, width, height);
}
