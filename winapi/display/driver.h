// driver.h - the operations each display back end fills, one table each, and the back ends in
// the order they are tried. The functions of display.h hand each call to the back end chosen as
// the display started; the rest of the layer never knows which one runs.
//
// Error convention as display.h: a call that can fail returns false (or null) with the
// display's error set (display_errors.h).
#pragma once

#include <span>

#include "winapi/display/answer_deadline.h"
#include "winapi/display/display.h"

// Each slot is filled by name in the back end's table; a slot that may be null says so.
struct DisplayDriver {
    const char* name;  // as SDL_VIDEODRIVER names it
    // What in the environment names a display of this kind ("WAYLAND_DISPLAY"), for the line that
    // says none is named; null for a back end that needs nothing named.
    const char* namedBy;
    // Whether the environment names a display of this kind, without connecting.
    bool (*reachable)();
    bool (*start)();
    void (*shutdown)();
    bool (*screenSize)(DisplaySize& pixels, DisplaySize& points);
    int (*monitors)(DisplayMonitor* monitors, int capacity);
    bool (*openWindow)(const DisplayWindowRequest& request);
    void (*closeWindow)();
    void (*showWindow)();
    bool (*windowShown)();
    // Whether anyone can see the window now, as the display last said: false while it is
    // covered whole, unmapped, on no output shown or in a tab behind another. Null: always seen.
    // The layer paints nothing while it is not seen, so a back end that says false must say
    // true again, and wake the wait, as soon as it can be seen.
    bool (*windowSeen)();
    bool (*pointer)(int& x, int& y);
    // Null where the display draws in no window of another program's: the desktop's own window
    // (0 without one), and another program's window's size (DisplayForeignWindowSize).
    unsigned long (*rootWindow)();
    bool (*foreignWindowSize)(unsigned long window, int& width, int& height, bool* inputOnly);
    int (*openCover)(const DisplayRect& rect, uint8_t red, uint8_t green, uint8_t blue);
    void (*showCover)(int cover);
    void (*closeCover)(int cover);
    // The window image, or null when there is none to be had.
    const DisplayImage* (*image)();
    void (*present)(const DisplayRect* areas, int count);
    // All three null where every window has an image. Otherwise `takesDrawing` says whether the
    // window open now has none (DisplayTakesDrawing), and then a paint's drawing comes through
    // the other two, each onto the window at once; `image` is not asked, and `present` only
    // ends the paint.
    bool (*takesDrawing)();
    void (*copyRows)(const DisplayBitmapRows& rows, const DisplayRect& area);
    void (*fillArea)(const DisplayRect& area, uint8_t red, uint8_t green, uint8_t blue);
    void (*pump)();
    // The loop's sleep, as DisplayWait says; each back end waits on what its input comes by.
    void (*wait)(int timeoutMs, int wakeFd);
    // All three null where the display has no cursors.
    void* (*createCursor)(const uint8_t* data, const uint8_t* mask, int width, int height, int hotX, int hotY);
    void (*destroyCursor)(void* cursor);
    void (*setCursor)(void* cursor);
    // Puts the window state back as at start; the connection stays.
    void (*reset)();
};

// The back ends this build has, in the order they are tried (driver_list.cpp).
std::span<const DisplayDriver* const> DisplayDrivers();

// The layer's own Wayland client (wayland/).
extern const DisplayDriver kWaylandDriver;
// SDL's window on X11, and other programs' X windows.
extern const DisplayDriver kX11Driver;
// A canvas in a web page (web/), in the build for browsers.
extern const DisplayDriver kWebDriver;
// Memory and a screen of the tests' own (offscreen/offscreen.h): never reachable, only taken
// when a test asks for it (test_hooks.h).
extern const DisplayDriver kOffscreenDriver;

// The serial for a new window image (see DisplayImage), from one count for all back ends.
uint64_t NextImageSerial();

// Whether a cursor's mask (createCursor's) shows no pixel at all: the hidden pointer, for back
// ends that can only show their own pointer or none.
inline bool CursorShowsNothing(const uint8_t* mask, int width, int height) {
    for (int i = 0; i < (width + 7) / 8 * height; ++i) {
        if (mask[i] != 0) return false;
    }
    return true;
}

// A cursor of whichever back end made it.
struct DisplayCursor {
    void* own = nullptr;  // the back end's; null where it has none
};
