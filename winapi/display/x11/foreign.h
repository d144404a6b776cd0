// foreign.h - the X11 back end's own connection beside SDL's, with RandR's monitors and the
// events that come on it (own_connection.cpp), and the X window of another program (a
// screensaver's) watched on it (foreign.cpp).
#pragma once

#include "winapi/display/display.h"

struct _XDisplay;
union _XEvent;

// --- own_connection.cpp ------------------------------------------------------------------------
// The layer's own X connection, opened on first use; null with the display's error set.
_XDisplay* OwnX11Connection();
// RandR's monitors, as DisplayMonitors gives them; 0 where RandR has none to say.
int X11RandrMonitors(DisplayMonitor* monitors, int capacity);
// Whether the X display answers and RandR says every output is off: SDL then finds no screen
// and says only that it could not start.
bool X11NoMonitorLit();
// The primary monitor's top-left in X's coordinates; false where RandR cannot say.
bool X11PrimaryOrigin(int& x, int& y);
// Starts watching the X screen for RandR changes of its monitors.
void WatchScreenChanges();
int OwnConnectionFd();  // -1 when there is none
// Turns what came on the connection into display events: RandR's changes, the covers' input and
// the watched window's.
void PumpOwnConnection();
void CloseOwnConnection();

// --- foreign.cpp -------------------------------------------------------------------------------
// The driver's rootWindow and foreignWindowSize (driver.h).
unsigned long X11RootWindow();
bool X11ForeignWindowSize(unsigned long window, int& width, int& height, bool* inputOnly = nullptr);
// An X error names the watched window: it is gone (or never was), and the error expected.
bool ForeignWindowErrored(unsigned long id);
// Starts watching the window for its end, its size and its exposures; false when it is gone.
bool WatchForeignWindow(unsigned long window, int width, int height);
void ForgetForeignWindow();
// An event of the own connection about the watched window, if it is one.
void TakeForeignWindowEvent(const _XEvent& event);
// Reports once that the watched window is gone, where it is.
void ReportForeignWindowGone();

// --- sight.cpp ---------------------------------------------------------------------------------
// Starts following whether anyone can see `window` (selecting its events here unless the watch
// of another program's window selects them with its own).
void WatchSight(unsigned long window, bool selectHere);
void ForgetSight();
// An event of the own connection that says whether the window can be seen, if it is one.
void TakeSightEvent(const _XEvent& event);

// --- covers.cpp --------------------------------------------------------------------------------
// A cover's pointer input as the display's events; false for another window's.
bool TakeCoverEvent(const _XEvent& event);
