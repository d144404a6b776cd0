// x11.h - the X11 back end's operations (driver.h), for the table in driver.cpp: SDL's window
// on X11 (its window surface, or another program's window drawn through it).
#pragma once

#include <string>

#include "winapi/display/display.h"

// video.cpp
// The X display DISPLAY names, for messages: "the X display ':1'".
std::string X11DisplayName();
bool X11Reachable();
bool X11Start();
void X11Shutdown();
// screen.cpp
bool X11ScreenSize(DisplaySize& pixels, DisplaySize& points);
int X11Monitors(DisplayMonitor* monitors, int capacity);
// window.cpp
bool X11OpenWindow(const DisplayWindowRequest& request);
void X11CloseWindow();
void X11ShowWindow();
bool X11WindowShown();
// sight.cpp: false while the window is fully covered or unmapped.
bool X11WindowSeen();
bool X11Pointer(int& x, int& y);
// The primary monitor moved: the window keeps its place on it.
void FollowPrimaryMonitor();
// What the image's kind has to take from its own connection.
void PumpOwnWindow();
// Another client destroyed the window: true once, when it is to be reported.
bool TakeOwnWindowGone();
// SDL says the window changed size: its image follows.
void OwnWindowResized();
// Another program's window drawn into changed size.
void ForeignWindowResized(int width, int height);
// An X error names the layer's own window, which another client destroyed: expected from then on.
bool OwnWindowErrorExpected(unsigned long id, bool aboutAWindow);
const DisplayImage* X11WindowImage();
void X11Present(const DisplayRect* areas, int count);
void* X11CreateCursor(const uint8_t* data, const uint8_t* mask, int width, int height, int hotX, int hotY);
void X11DestroyCursor(void* cursor);
void X11SetCursor(void* cursor);
void X11Reset();
// covers.cpp
int X11OpenCover(const DisplayRect& rect, uint8_t red, uint8_t green, uint8_t blue);
void X11ShowCover(int cover);
void X11CloseCover(int cover);
void X11CloseCovers();
// events.cpp
void X11Pump();
void X11Wait(int timeoutMs, int wakeFd);
