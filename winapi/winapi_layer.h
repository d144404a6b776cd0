// winapi_layer.h - what the Linux layer offers beyond the Win32 subset: its start and end, and
// for the layer's own tests and benchmarks, the off-screen display (test_hooks.h), whether an
// HWND lives and the image behind it, what reached the display, timer state and a reset.
#pragma once

#include "winapi/display/display.h"
#include "winapi/display/test_hooks.h"
#include "winapi/winapi.h"

// Makes SIGINT and SIGTERM close the window (through WM_CLOSE) instead of killing the process.
// Called by the layer's main before WinMain.
void WinapiInstallSignalHandlers();

// Releases the display. Called by the layer's main after WinMain returns.
void WinapiShutdown();

// Whether the HWND is a live window (not yet destroyed).
bool WinapiWindowAlive(HWND hwnd);

// The window image of a live HWND, what its paints draw in, or null.
const DisplayImage* WinapiWindowImage(HWND hwnd);

// What the layer has handed to the display since the last reset: the number of presents (each
// one call to the display's back end), and the first areas of the last one; and what the paints
// cost on the way: window image lookups, and fences after the bitmap copy.
struct WinapiPresentLog {
    int presents = 0;
    int areaCount = 0;
    RECT areas[16] = {};
    int imageLookups = 0;
    int fences = 0;
};
WinapiPresentLog WinapiPresented();

// The interval in milliseconds of a live timer (after the minimum is applied), or 0 if there is
// no such timer: lets tests see what SetTimer and KillTimer left behind.
UINT WinapiTimerInterval(HWND hwnd, UINT_PTR id);

// Puts the layer back as it was at start for the next test: the window (if any) goes without
// messages, classes are unregistered, timers, queues and the quit message are dropped. The
// display's connection and the signal handlers stay as they are. Brushes and cursors are the
// caller's.
void WinapiResetLayer();
