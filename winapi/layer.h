// layer.h - the Linux layer's inside: its one state record and what its units call of each other.
//
// The layer is one process-wide record, `layer`, in the manner of a platform backend: the one
// window, its paint context, the registered classes, the timers, both message queues, the video
// state, the display's descriptor and the signal pipe. Each unit (messages, input, window,
// paint, resources, system) works on its own part of it; WinapiResetLayer puts it back as at
// start for the layer's tests.
//
// Not for the host: the host sees only winapi.h.
#pragma once

#include <SDL2/SDL.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "winapi/winapi.h"
#include "winapi/winapi_sdl.h"

// --- Handle records ---------------------------------------------------------------------------
struct WinapiInstance {
    int unused = 0;
};

struct WinapiIcon {
    int unused = 0;
};

struct WinapiMonitor {
    int unused = 0;
};

struct WinapiCursor {
    SDL_Cursor* sdl = nullptr;  // null where the video driver has no cursors
};

struct WinapiGdiObject {
    COLORREF color = 0;  // brushes are the only GDI objects the host makes
};

// What drawing through a DC has changed, as the few rectangles EndPaint presents: one for each
// drawing call. Past the limit, a new rectangle widens the last one.
constexpr int kMaxDirtyRects = 1280;

struct WinapiDc {
    HWND window = nullptr;
    RECT clip = {0, 0, 0, 0};  // drawing through this DC lands only inside clip
    RECT dirty[kMaxDirtyRects] = {};
    int dirtyCount = 0;
    bool painting = false;  // between BeginPaint and EndPaint
    // The window image, looked up once as the paint begins: nothing between BeginPaint and
    // EndPaint can replace it, since events are only taken while no paint runs.
    SDL_Surface* image = nullptr;
    bool copiesToFinish = false;  // the bitmap copy wrote around the cache since BeginPaint
};

struct WinapiWindow {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    HBRUSH background = nullptr;
    HCURSOR cursor = nullptr;
    int width = 0;
    int height = 0;
    bool alive = false;
    bool active = false;   // has the keyboard focus: WM_ACTIVATEAPP said TRUE last
    bool closeSent = false;  // the end request has been queued to this window as WM_CLOSE
    unsigned long xid = 0;   // on X11, the window's id, for the errors that name it
    bool foreign = false;  // drawn into an X window the layer did not create (foreign_window.cpp)
    // The invalid area is kept as its bounding rectangle: the host only ever invalidates whole
    // windows, where a rectangle and a region are the same thing.
    bool invalid = false;
    // Showing the window brings an expose of its own, made before anything was drawn in it; a
    // whole picture presented after showing has answered it already.
    bool showExposePending = false;
    bool wholeShownSinceShow = false;
    bool eraseInvalid = false;
    RECT invalidRect = {0, 0, 0, 0};
    // Per row of the window image, a bit per whole group of pixels (see bitmap_copy.h): 0 only
    // when that group is known to be black. Lets the bitmap copy pass over what is black in the
    // image and in the source alike.
    std::vector<uint64_t> groupMayBeLit;
    // The window image where SDL's window surface cannot be it (window_image.cpp): memory of the
    // layer's, and the Wayland buffers that show it (wayland_image.cpp). Null on X11.
    SDL_Surface* ownImage = nullptr;
    void* ownPixels = nullptr;  // its memory
    void* wayland = nullptr;
    const void* marksImage = nullptr;  // the window image the marks describe
    int marksPitch = 0;
};

// The first Wayland output, watched on a connection of the layer's own (wayland_output.cpp).
struct wl_display;
struct wl_registry;
struct wl_output;
struct OutputWatch {
    wl_display* display = nullptr;  // null: not watched
    wl_registry* registry = nullptr;
    wl_output* output = nullptr;
    int width = 0;  // its current mode, in device pixels; 0 until it said
    int height = 0;
    int scale = 1;
};

// --- The record -------------------------------------------------------------------------------
constexpr int kMaxClasses = 4;
constexpr int kMaxTimers = 8;
constexpr size_t kClassNameLength = 64;

struct WindowClass {
    bool used = false;
    char name[kClassNameLength] = {};
    WNDCLASSA info = {};
};

struct Timer {
    bool active = false;
    bool pending = false;  // a WM_TIMER is due and not yet handed out: at most one per timer
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    uint64_t intervalUs = 0;
    uint64_t dueUs = 0;
};

// A message queue of fixed size, so that queueing never allocates. Like Windows' own queue it
// has a limit; input beyond it is dropped.
struct MessageQueue {
    static constexpr int kCapacity = 1024;
    MSG items[kCapacity] = {};
    int head = 0;
    int count = 0;
};

struct Layer {
    // Handles that only need to be told apart.
    WinapiInstance moduleInstance;
    WinapiIcon applicationIcon;
    WinapiMonitor primaryMonitor;
    // Windows and painting: one top-level window at a time, one paint context.
    WindowClass classes[kMaxClasses];
    WinapiWindow window;
    WinapiDc paintDc;
    // Messages and timers.
    Timer timers[kMaxTimers];
    MessageQueue posted;
    MessageQueue input;
    bool quitPending = false;
    int quitCode = 0;
    // Video: SDL's, started on first use and kept for the process.
    bool videoStarted = false;
    bool videoFailed = false;
    int displayFd = -1;  // the display connection, watched while GetMessageA sleeps; -1: unknown
    void* waylandDisplay = nullptr;  // wl_display*, on Wayland: its reads follow its own protocol
    bool needX11 = false;  // another program's X window was named: no other driver can draw in it
    // An X window of another client that the layer draws into, watched on a connection of its own.
    void* foreignDisplay = nullptr;  // Display*
    unsigned long foreignWindow = 0;
    bool foreignGone = false;
    int foreignWidth = 0;
    int foreignHeight = 0;
    // The screen as RandR (on the same connection, foreign_window.cpp) or the Wayland output
    // (wayland_output.cpp) last reported it: after a change it stands for SDL's desktop mode,
    // which SDL 2.26 does not bring up to date.
    int randrEventBase = -1;  // -1: not watched
    int changedScreenWidth = 0;  // 0: no change seen
    int changedScreenHeight = 0;
    int changedScreenScale = 1;  // on Wayland, device pixels per point
    OutputWatch outputWatch;
    WinapiPresentLog presented;  // for the layer's tests
    // The last error, and what the call that set it knew of why, for FormatMessageA.
    DWORD lastError = ERROR_SUCCESS;
    char lastErrorText[256] = {};
    // Signals: the handler sets the flag and writes a byte to wake the sleeping loop.
    int signalPipe[2] = {-1, -1};
    volatile sig_atomic_t closeSignalled = 0;
    bool endRequested = false;  // a close signal came: every window from now on is closed
    // On X11: the id of the layer's own window once another client destroyed it. Errors that
    // name it are expected from then on, while SDL lets go of the window.
    unsigned long destroyedXid = 0;
};

extern Layer layer;

// --- Between the units ------------------------------------------------------------------------
// Microseconds on the steady clock.
uint64_t NowUs();

// messages.cpp: queues a message for the window, stamped now; dropped when the queue is full.
void QueueInput(UINT message, WPARAM wParam, LPARAM lParam);
// A window's timers die with it.
void KillWindowTimers(HWND hwnd);

// input.cpp: moves everything SDL has for us into the input queue, and turns a close signal into
// WM_CLOSE.
void PumpInput();

// window_image.cpp: the window image, made with the window (false, with the last error set,
// when the window could never show a picture) and gone with it.
bool CreateWindowImage(WinapiWindow& window);
void DestroyWindowImage(WinapiWindow& window);
// Sets the last error: no memory for a width x height window image.
void FailNoImageMemory(int width, int height);
// The window's image; ends the process when it cannot be had.
SDL_Surface* WindowImage();
// Makes the image follow the window's size, after the window was resized.
void ResizeWindowImage();
// The image's areas reach the screen.
void PresentImageRects(const RECT* areas, int count);

// wayland_image.cpp: shows the window's own image on Wayland. Open is false, with the last error
// set, when the compositor cannot take the image's buffers.
bool OpenWaylandImage(WinapiWindow& window);
// `replaced`: a new image of another size follows at once, so the surface keeps showing the old
// buffer until the new one is attached, instead of being unmapped (which would need a new
// configure from the compositor before anything may be attached again).
void CloseWaylandImage(WinapiWindow& window, bool replaced = false);
// Whether the window's scale is no longer the one its buffers were made for.
bool WaylandImageScaleChanged(const WinapiWindow& window);
void PresentWaylandImage(const RECT* changed, int count);
// Takes the compositor's buffer releases, and shows what waited for one.
void PumpWaylandImage();

// paint.cpp: the window image's areas reach the screen, in one request to the display where it
// takes several.
void PresentRects(const RECT* rects, int count);
void PresentWholeWindow();
// Something other than the bitmap copy wrote rows [top, bottom) of the window image.
void ForgetBlackGroups(int top, int bottom);
// Adds r to the DC's changed areas.
void MarkDirty(WinapiDc& dc, const RECT& r);
// The default handling of WM_ERASEBKGND: fills the DC's area with the class brush; false when
// there is no brush or no window image.
bool EraseBackground(HWND hwnd, HDC dc);
// Whether r holds no pixel; and widening `into` to take in r.
bool RectIsEmpty(const RECT& r);
void UniteRect(RECT& into, const RECT& r);
// Clips r to bounds; false when nothing is left.
bool ClipRect(RECT& r, const RECT& bounds);

// foreign_window.cpp: X windows of other clients, handed to the layer as HWNDs.
bool IsForeignWindow(HWND hwnd);
unsigned long ForeignWindowId(HWND hwnd);
// The window's size, and whether it is an input-only window (which nothing can be drawn in);
// false when there is no such window.
bool ForeignWindowSize(HWND hwnd, int& width, int& height, bool* inputOnly = nullptr);
// Starts watching the X screen for RandR changes of the primary monitor's size: each one that
// changes it becomes WM_DISPLAYCHANGE, as Windows sends it.
void WatchScreenChanges();
// An X error about the watched window: it is gone. False for errors about anything else.
bool TakeForeignWindowError(unsigned long resource, int errorCode);
// Starts watching the window for its end and its size; false when it is gone.
bool WatchForeignWindow(HWND hwnd, int width, int height);
void ForgetForeignWindow();
int ForeignDisplayFd();
// Turns what the watched window went through into messages: WM_SIZE, or the layer's window
// destroyed with it.
void PumpForeignWindow();
void CloseForeignConnection();

// wayland_output.cpp: starts watching the first Wayland output for changes of its mode: each one
// that changes the screen's size becomes WM_DISPLAYCHANGE, as Windows sends it.
void WatchOutputChanges();
// The watch's connection, for the loop's sleep; -1 when there is none.
int OutputWatchFd();
// Takes what the output said since, without waiting.
void PumpOutputChanges();
void StopWatchingOutputs();

// system.cpp: starts SDL's video on first use; false when there is no display to show a window.
bool StartVideo();
// True once video runs on SDL's Wayland driver.
bool OnWayland();
struct DisplaySize {
    int width = 0;
    int height = 0;
};
// The primary screen in device pixels and in the compositor's points (the same but on a scaled
// Wayland output); false without a display.
bool ScreenSizes(DisplaySize& pixels, DisplaySize& points);
// Names the X window's class, so that the window can be found by it.
void SetXWindowClass(SDL_Window* sdlWindow, const char* className);
// The X id of an SDL window on X11; 0 elsewhere.
unsigned long X11WindowId(SDL_Window* sdlWindow);
// Reads away the bytes the signal handler wrote.
void DrainSignalPipe();
// display_connection.cpp: the display connection behind an SDL window, watched while the loop
// sleeps. Returns its descriptor, or -1 on a driver without one.
int FindDisplayFd(SDL_Window* sdlWindow);
// Readies the connection for a sleep on its descriptor; false when events came in already and
// the loop must take them before it may sleep.
bool BeginDisplayWait();
// Ends that sleep: reads what arrived when `readable`, or gives up the turn to read.
void EndDisplayWait(bool readable);
// Whether the Wayland display the environment names offers a seat, without which SDL 2.26's
// Wayland driver cannot start (it crashes); true when there is no such display to ask.
bool WaylandOffersSeat();
// Ends the process with one line when the display connection has failed.
void CheckDisplayConnection();
// Sets the last error, with the words FormatMessageA is to give for it.
void FailWith(DWORD error, const char* text);
// Why an SDL window cannot be drawn on, or "" when it can: the display's format must be one the
// bitmap copy writes (true colour of depth 15, 16, 24 or 32).
const char* UndrawableDisplayReason(SDL_Window* sdlWindow);
// The display, or the window image on it, is gone: says so in one line and ends the process
// with status 1, as a program must when it has nothing left to show on.
[[noreturn]] void LoseDisplay(const char* what);
// Runs `call` with standard error caught, and returns what was written there as one line.
std::string CatchStandardError(const std::function<void()>& call);
// Puts the layer's handler in place of Xlib's, whose report of a failed request is several
// lines and an exit: errors about the foreign window mean it is gone, errors about the layer's
// own window mean another client destroyed it (the window then closes), any other is one line
// and status 1.
void InstallXErrorHandler();
