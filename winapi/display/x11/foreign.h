// foreign.h - X windows of other programs (a screensaver's), and RandR changes of the screen,
// watched on a connection of the layer's own.
#pragma once

#include "winapi/display/display.h"

struct _XDisplay;
union _XEvent;

// The layer's own X connection, opened on first use; null with the display's error set.
_XDisplay* OwnX11Connection();
// An X error names the watched window: it is gone (or never was), and the error expected.
bool ForeignWindowErrored(unsigned long id);
// covers.cpp: a cover's pointer input as the display's events; false for another window's.
bool TakeCoverEvent(const _XEvent& event);
// RandR's monitors, as DisplayMonitors gives them; 0 where RandR has none to say.
int X11RandrMonitors(DisplayMonitor* monitors, int capacity);
// Whether the X display answers and RandR says every output is off: SDL then finds no screen
// and says only that it could not start.
bool X11NoMonitorLit();
// The primary monitor's top-left in X's coordinates; false where RandR cannot say.
bool X11PrimaryOrigin(int& x, int& y);
// Starts watching the X screen for RandR changes of its monitors.
void WatchScreenChanges();
// Starts watching the window for its end, its size and its exposures; false when it is gone.
bool WatchForeignWindow(unsigned long window, int width, int height);
void ForgetForeignWindow();
int ForeignConnectionFd();  // -1 when there is none
// Turns what the watched window and the screen went through into display events.
void PumpForeignWindow();
void CloseForeignConnection();
