// x11.h - the X11 back end's own header, a section for each of its files: the operations of its
// table (driver.cpp) and what its files ask of one another. SDL's window on X11 (its window
// surface, or another program's window drawn through it), and the layer's own X connection
// beside SDL's, with RandR's monitors, the covers, another program's window watched, and
// whether the window can be seen. Only for the files of winapi/display/x11/; request_joining.h
// and sdl_events.h are its pure parts, unit-tested.
#pragma once

#include <string>

#include "winapi/display/display.h"

struct SDL_Window;
struct _XDisplay;
union _XEvent;

// --- video.cpp --------------------------------------------------------------------------------
// The X display DISPLAY names, for messages: "the X display ':1'".
std::string X11DisplayName();
bool X11Reachable();
bool X11Start();
void X11Shutdown();
// --- screen.cpp: the primary screen's size, as RandR last reported it ----------------------------
// False until video has started.
bool X11ScreenSize(DisplaySize& pixels, DisplaySize& points);
int X11Monitors(DisplayMonitor* monitors, int capacity);
void NoteScreenChange(int width, int height, bool monitorsChanged);
// Takes the size as it is now for the one the surface was told.
void NoteScreenReported();
// Forgets what was seen and reported, as at the start: for a reset of the display.
void ForgetScreenChanges();
// --- window.cpp -------------------------------------------------------------------------------
bool X11OpenWindow(const DisplayWindowRequest& request);
void X11CloseWindow();
void X11ShowWindow();
bool X11WindowShown();
bool X11Pointer(int& x, int& y);
// The primary monitor moved: the window keeps its place on it.
void FollowPrimaryMonitor();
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
// --- surface.cpp: the window image, SDL's window surface ---------------------------------------
struct WindowState;
// Checks the display's format and makes the surface; for another program's window, starts
// watching it. False with the display's error set.
bool CreateSurface(WindowState& window);
void DestroySurface(WindowState& window);
// The image to write into; false when there is none to be had.
bool SurfaceImage(WindowState& window, DisplayImage& image);
void PresentSurface(WindowState& window, const DisplayRect* areas, int count);

// --- sight.cpp: whether anyone can see the window drawn in ---------------------------------------
// False while the window is fully covered or unmapped.
bool X11WindowSeen();
// Starts following whether anyone can see `window` (selecting its events here unless the watch
// of another program's window selects them with its own).
void WatchSight(unsigned long window, bool selectHere);
void ForgetSight();
// An event of the own connection that says whether the window can be seen, if it is one.
void TakeSightEvent(const _XEvent& event);

// --- covers.cpp --------------------------------------------------------------------------------
int X11OpenCover(const DisplayRect& rect, uint8_t red, uint8_t green, uint8_t blue);
void X11ShowCover(int cover);
void X11CloseCover(int cover);
void X11CloseCovers();
// A cover's pointer input as the display's events; false for another window's.
bool TakeCoverEvent(const _XEvent& event);

// --- events.cpp --------------------------------------------------------------------------------
void X11Pump();
void X11Wait(int timeoutMs, int wakeFd);

// --- connection.cpp: SDL's X connection around the loop's sleep -------------------------------
// The loop sleeps on its descriptor, and SDL reads from it when pumped, which is done only when
// something can have come in.
// Takes SDL's connection from the window, or forgets it (null).
void UseConnectionOf(SDL_Window* window);
// Its descriptor, -1 when there is none (or it hung up).
int ConnectionFd();
void ForgetConnectionFd();
// A request went out (its reply may bring events along) or a wait woke for a display: the next
// pump must read. Pumping otherwise finds nothing and costs a read of each connection.
void NotePumpDue();
// Whether the next pump must read, and from then on not until NotePumpDue; always on a driver
// without a descriptor to wait on.
bool TakePumpDue();

// --- errors.cpp: the layer's handlers in place of Xlib's ----------------------------------------
// Xlib's reports are several lines and an exit: errors about the watched window of another
// program mean it is gone, errors about the own window mean another client destroyed it (it then
// closes), any other is one line and status 1; a lost connection is one line and status 1.
void InstallXErrorHandlers();

// --- own_connection.cpp: the layer's own X connection beside SDL's -----------------------------
// Opened on first use; null with the display's error set.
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
