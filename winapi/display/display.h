// display.h - the one display the Win32 surface draws on, whatever shows it.
//
// The surface above (messages, windows, painting, input) asks this interface for everything that
// touches the screen and knows nothing of SDL, X11, Wayland or the browser; the back ends below
// (driver.h: wayland/, a client of our own; x11/, SDL's window and other programs' X windows;
// web/, a page's canvas; offscreen/, the tests' own) know nothing of messages or Win32 windows. There is one display window at a time, and covers of one colour
// beside it. Its image is memory the surface writes pixels into; Present hands changed
// rectangles of it to the screen, all of a paint in one call.
//
// Error convention: calls that can fail return false (or null) and leave one line of why in
// DisplayError(), with the Win32 error class it belongs to in DisplayErrorKindOf(); nothing is
// printed (what a display library prints while connecting goes into that line, or, when the
// connection then works, on to standard error as it would have).
// A display lost while running is not an error to return: DisplayLost says so in one line and
// ends the process with status 1, as a program with nothing left to show on must.
#pragma once

#include <cstddef>
#include <cstdint>

#include "winapi/display/display_events.h"
#include "winapi/display/rect.h"

// The most monitors the display hands over, the primary among them: every count of monitors,
// outputs and covers below and above is this one's.
constexpr int kMaxDisplayMonitors = 64;

// A size in device pixels, or in the compositor's points (which differ on a scaled output).
struct DisplaySize {
    int width = 0;
    int height = 0;
};

struct ImageWrites;  // image_writes.h

// The window image: what the surface draws in. Rows of `pitch` bytes; pixels of `bytesPerPixel`
// bytes, the colours where the masks say (little-endian words). It describes memory: a const
// one still lets its pixels, and its writes, be written.
struct DisplayImage {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    int bytesPerPixel = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    // Lookups with the same serial find one image, even where `pixels` has moved (a back end
    // may show through several buffers, each brought up to date as it is handed out). A new
    // serial: a new image, black or unknown.
    uint64_t serial = 0;
    // What a write into the image must note and do, made by the back end that needs it
    // (image_writes.h); null for an image that takes plain writes.
    ImageWrites* writes = nullptr;
};

// What the surface asks for when it opens the display window.
struct DisplayWindowRequest {
    const char* title = "";
    const char* className = "";  // the X window's class, so that the window can be found by it
    bool popup = false;          // borderless; one that covers the screen is full screen
    bool topmost = false;        // above every other window: the screensaver's
    int x = 0;
    int y = 0;
    int width = 0;  // device pixels
    int height = 0;
    unsigned long foreignWindow = 0;  // nonzero: draw into this X window of another program
    // A wallpaper: over the monitor at x, y (width x height: the monitor's), below every other
    // window, taking neither the keyboard nor the pointer.
    bool wallpaper = false;
};

// Why the last call failed: the Win32 error class and one line. DisplayLost ends the process.
enum class DisplayErrorKind { kNone, kNotSupported, kNoMemory, kInvalidWindow };
DisplayErrorKind DisplayErrorKindOf();
const char* DisplayError();
[[noreturn]] void DisplayLost(const char* what);

// --- The connection ----------------------------------------------------------------------------
// Connects on first use, only to a display the environment names; false when there is none.
bool DisplayStart();
// Only an X display can draw in another program's window: asked before the start.
void DisplayNeedX11();
// How a close signal ends the program: with status 0, as its own windows end on one, or killed
// by the signal, as a hack in another program's window ends (what XScreenSaver expects of the
// hacks it stops: it logs any other end as abnormal).
enum class CloseSignalEnd { kStatusZero, kDieOfSignal };
CloseSignalEnd DisplayCloseSignalEnd();
// The primary screen in device pixels and in points.
bool DisplayScreenSize(DisplaySize& pixels, DisplaySize& points);
// The monitors, the primary first, in device pixels with the primary's top-left at (0, 0), as
// Windows places them, at most `capacity` of them; how many there are, which may be more than
// were given, 0 when the display cannot say.
struct DisplayMonitor {
    DisplayRect rect;
    bool primary = false;
    // The display's name for it (RandR's, the compositor's: "DUMMY1", "HEADLESS-2"), the same for
    // as long as it is connected; "" where the display gives none.
    char name[32] = {};
};
int DisplayMonitors(DisplayMonitor* monitors, int capacity);
// The desktop's own window, where the display has one to draw in; 0 without one.
unsigned long DisplayRootWindow();
// A window of another program: its size, and whether it is input-only; false when there is no
// such window, or the display draws in none of another program's.
bool DisplayForeignWindowSize(unsigned long window, int& width, int& height, bool* inputOnly = nullptr);
// Ends the connection, for the process's end.
void DisplayShutdown();

// --- The window --------------------------------------------------------------------------------
bool DisplayOpenWindow(const DisplayWindowRequest& request);
void DisplayCloseWindow();
void DisplayShowWindow();
bool DisplayWindowShown();
// Whether anyone can see the window: not while it is covered whole, unmapped, on an output not
// shown or in a hidden tab. Windows sends no WM_PAINT to a window nobody can see; neither does
// the layer, which asks this before every paint.
bool DisplayWindowSeen();
// Where the pointer is in the window's device pixels; false when the display cannot say.
bool DisplayPointer(int& x, int& y);

// Covers: windows of one colour over a rectangle in monitors' coordinates (DisplayMonitors),
// shown above the others with no pointer; their number, 0 when one cannot be made.
int DisplayOpenCover(const DisplayRect& rect, uint8_t red, uint8_t green, uint8_t blue);
void DisplayShowCover(int cover);
void DisplayCloseCover(int cover);

// --- Its image ---------------------------------------------------------------------------------
// The image to write into; looked up once per paint. Ends the process when it cannot be had.
const DisplayImage& DisplayWindowImage();
// The image's areas reach the screen, in one call for all of them: at most kMaxPresentAreas.
constexpr int kMaxPresentAreas = 1280;
void DisplayPresent(const DisplayRect* areas, int count);

// --- Or no image: the drawing as it is made ------------------------------------------------------
// A window that keeps its own pixels (a page's canvas) has no image beside them to be copied
// again: the paint's copies and fills go to the window as they are made, and the present that
// ends the paint only says so. Asked as each paint begins; where it says true, the window image
// is never looked up.
bool DisplayTakesDrawing();
// Rows of a 24-bit bitmap, bytes blue, green, red.
struct DisplayBitmapRows {
    const uint8_t* first = nullptr;  // the pixel that lands on the area's top-left corner
    ptrdiff_t step = 0;              // bytes from one row to the row below it on the window
};
// Puts the rows on the window's `area`, which lies inside it.
void DisplayCopyRows(const DisplayBitmapRows& rows, const DisplayRect& area);
// Fills the window's `area`, which lies inside it, with one colour.
void DisplayFillArea(const DisplayRect& area, uint8_t red, uint8_t green, uint8_t blue);

// --- Events and the wait -----------------------------------------------------------------------
// Takes what the display has to say without waiting; then DisplayNextEvent hands it out in order.
void DisplayPump();
bool DisplayNextEvent(DisplayEvent& event);
// The loop's sleep: until the display has input, `wakeFd` is readable (the layer's signal pipe;
// -1: none) or `timeoutMs` has passed (-1: no limit). At once where input is in already.
void DisplayWait(int timeoutMs, int wakeFd);

// --- Cursors -----------------------------------------------------------------------------------
// From 1-bit planes (data 1 mask 1: black; data 0 mask 1: white; mask 0: transparent).
struct DisplayCursor;
DisplayCursor* DisplayCreateCursor(const uint8_t* data, const uint8_t* mask, int width, int height, int hotX, int hotY);
void DisplayDestroyCursor(DisplayCursor* cursor);
void DisplaySetCursor(DisplayCursor* cursor);

// --- For the layer's tests (and test_hooks.h) --------------------------------------------------
// Window image lookups since start.
int DisplayImageLookups();
// Puts the display's window state back as at start (the connection stays).
void DisplayReset();
