// x11.h - the X11 back end's operations (driver.h), for the table in driver.cpp:
// SDL's window on X11 (its window surface, or another program's window drawn through it), and
// SDL's dummy driver for the layer's tests.
#pragma once

#include <string>

#include "winapi/display/display.h"

// video.cpp
// The X display DISPLAY names, for messages: "the X display ':1'".
std::string X11DisplayName();
bool SdlReachable();
bool SdlStart();
void SdlShutdown();
// screen.cpp
bool SdlScreenSize(DisplaySize& pixels, DisplaySize& points);
int SdlMonitors(DisplayMonitor* monitors, int capacity);
// window.cpp
bool SdlOpenWindow(const DisplayWindowRequest& request);
void SdlCloseWindow();
void SdlShowWindow();
bool SdlWindowShown();
bool SdlPointer(int& x, int& y);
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
const DisplayImage* SdlWindowImage();
void SdlPresent(const DisplayRect* areas, int count);
void* SdlCreateCursor(const uint8_t* data, const uint8_t* mask, int width, int height, int hotX, int hotY);
void SdlDestroyCursor(void* cursor);
void SdlSetCursor(void* cursor);
void SdlReset();
// covers.cpp
int SdlOpenCover(const DisplayRect& rect, uint8_t red, uint8_t green, uint8_t blue);
void SdlShowCover(int cover);
void SdlCloseCover(int cover);
void X11CloseCovers();
// events.cpp
void SdlPump();
int SdlBeginWait(pollfd* fds);
void SdlEndWait(const pollfd* fds, int count);
