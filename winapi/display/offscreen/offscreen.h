// offscreen.h - the off-screen display: a back end of the layer's own, with no server behind
// it, for the layer's tests and benchmarks. Its screen, monitors and input are what a test sets
// up here; its window image is memory, of either kind a real display hands out (a surface
// shared with the screen, as X11's; a ring of buffers the screen holds, as Wayland's), or there
// is none (a page's canvas); and what the screen shows is a copy of its own, taken only from the
// areas presented or the drawing handed over, so that a test sees what a user would. It is never
// chosen from the environment: DisplayUseOffscreen (test_hooks.h) takes it.
//
// Error convention: none; the calls below only set up and read back.
#pragma once

#include <cstdint>

#include "winapi/display/display.h"

enum class OffscreenImageKind {
    // One image, memory the screen reads from as it is presented (X11's shared surface): rows
    // packed, not on cache lines; every group may be lit in a new one.
    kSurface,
    // A ring of buffers on cache lines, each held by the screen once presented until
    // `screenHolds` later presents (a compositor's releases), caught up from one another.
    kBufferRing,
    // None: the window keeps its own pixels, as a page's canvas does, and the paint's copies and
    // fills reach the screen as they are made (DisplayTakesDrawing); shown as 0x00RRGGBB.
    kNoImage,
};

struct OffscreenSetup {
    DisplaySize screen = {1920, 1080};  // the primary, in device pixels (and points)
    // Further monitors beside the primary, in its coordinates; the primary is 0, 0 and `screen`.
    DisplayRect others[kMaxDisplayMonitors - 1] = {};
    int otherCount = 0;
    OffscreenImageKind image = OffscreenImageKind::kSurface;
    // A surface's pixels (a ring's are always 0x00RRGGBB in 4 bytes).
    int bytesPerPixel = 4;
    uint32_t redMask = 0xFF0000u;
    uint32_t greenMask = 0xFF00u;
    uint32_t blueMask = 0xFFu;
    int screenHolds = 1;      // 1 lets go of a buffer as the next is shown; 2 keeps two, and so on
    bool keepsScreen = true;  // false: nothing is shown, for a benchmark of the layer alone
};

// Takes effect at once for the screen and the monitors, at the next window for its image.
void OffscreenConfigure(const OffscreenSetup& setup);

// Input and changes as the display reports them: handed out in order by the next pumps.
void OffscreenPushEvent(const DisplayEvent& event);
// The window's new size, as a window manager would give it: a new image, and kResized.
void OffscreenResizeWindow(int width, int height);
// The primary's new size: kScreenChanged.
void OffscreenChangeScreen(int width, int height);
void OffscreenSetPointer(int x, int y);
// Whether anyone can see the window, as a real display says it (covered whole, or not); seen
// until a test says otherwise, and again after a reset.
void OffscreenSetWindowSeen(bool seen);

// What the screen shows of the window at (x, y): the image's pixel as it was last presented,
// in its own format (0x00RRGGBB for the default and for a ring); 0 outside the window.
uint32_t OffscreenShownPixel(int x, int y);

// A cover as the display made it.
struct OffscreenCover {
    DisplayRect rect;
    uint32_t colour = 0;  // 0x00RRGGBB
    bool shown = false;
};
// The covers open now; their number.
int OffscreenCovers(OffscreenCover* covers, int capacity);
// Whether the window is shown with the pointer hidden over it (a cursor without pixels set).
bool OffscreenPointerHidden();
