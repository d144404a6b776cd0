// layer_state.h - the Win32 surface's one state record, `layer`: each unit's own small record in
// it, so that WinapiResetLayer puts all of it back. The display part below keeps its own
// (winapi/display/display_state.h and each back end's own). Not for the host: the host sees only winapi.h.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "winapi/display/display.h"
#include "winapi/winapi.h"

// --- Handle records ---------------------------------------------------------------------------
struct WinapiInstance {
    int unused = 0;
};

struct WinapiIcon {
    int unused = 0;
};

// A monitor as the last enumeration found it: its rectangle in device pixels, the primary's
// top-left at (0, 0).
struct WinapiMonitor {
    RECT rect = {0, 0, 0, 0};
    bool primary = false;
    bool known = false;
    char name[32] = {};  // the display's; "" where it gives none
};

constexpr int kMaxMonitors = kMaxDisplayMonitors;

struct WinapiCursor {
    DisplayCursor* display = nullptr;  // null where the display has no cursors
};

struct WinapiGdiObject {
    COLORREF color = 0;  // brushes are the only GDI objects the host makes
};

// paint.cpp: the one paint context. What drawing through it has changed is kept as the few
// areas EndPaint presents: one for each drawing call; past the limit, a new area widens the last.
struct WinapiDc {
    HWND window = nullptr;
    DisplayRect clip;  // drawing through this DC lands only inside clip
    DisplayRect dirty[kMaxPresentAreas] = {};
    int dirtyCount = 0;
    bool painting = false;  // between BeginPaint and EndPaint
    // The window image, looked up once as the paint begins: nothing between BeginPaint and
    // EndPaint can replace it, since events are only taken while no paint runs. Null where the
    // display takes the drawing itself (DisplayTakesDrawing).
    const DisplayImage* image = nullptr;
    bool copiesToFinish = false;  // the bitmap copy wrote around the cache since BeginPaint
};

// window.cpp: the one window.
struct WinapiWindow {
    WNDPROC proc = nullptr;
    HBRUSH background = nullptr;
    HCURSOR cursor = nullptr;
    int width = 0;
    int height = 0;
    bool alive = false;
    bool active = false;     // has the keyboard focus: WM_ACTIVATEAPP said TRUE last
    bool closeSent = false;  // the end request has been queued to this window as WM_CLOSE
    bool foreign = false;    // drawn into an X window of another program
    // The invalid area is kept as its bounding rectangle: the host only ever invalidates whole
    // windows, where a rectangle and a region are the same thing.
    bool invalid = false;
    bool eraseInvalid = false;
    DisplayRect invalidRect;
    // Showing the window brings an expose of its own, made before anything was drawn in it; a
    // whole picture presented after showing has answered it already.
    bool showExposePending = false;
    bool wholeShownSinceShow = false;
    int cover = 0;  // a cover (window.cpp): the display's number for it; 0: not one
};

// window.cpp: further top-level windows, while the layer's own lives: covers of one colour (the
// class's brush) over a monitor, as the screensaver puts over the monitors it does not draw on.
constexpr int kMaxCovers = kMaxDisplayMonitors - 1;  // every monitor but the window's

// window.cpp: registered classes.
constexpr int kMaxClasses = 4;
constexpr size_t kClassNameLength = 64;

struct WindowClass {
    bool used = false;
    char name[kClassNameLength] = {};
    WNDCLASSA info = {};
};

// queue.cpp: timers and the two message queues, of fixed size so that queueing never
// allocates. Like Windows' own queue each has a limit; input beyond it is dropped.
constexpr int kMaxTimers = 8;

struct Timer {
    bool active = false;
    bool pending = false;  // a WM_TIMER is due and not yet handed out: at most one per timer
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    uint64_t intervalUs = 0;
    uint64_t dueUs = 0;
};

struct MessageQueue {
    static constexpr int kCapacity = 1024;
    MSG items[kCapacity] = {};
    int head = 0;
    int count = 0;
};

struct QueueState {
    Timer timers[kMaxTimers];
    MessageQueue posted;
    MessageQueue input;
    bool quitPending = false;
    int quitCode = 0;
};

// errors.cpp: the last error, and what the call that set it knew of why, for FormatMessageA.
struct ErrorRecord {
    DWORD code = ERROR_SUCCESS;
    char text[256] = {};
};

// signals.cpp: the handler sets the flag and writes a byte to wake the sleeping loop. The pipe
// belongs to the process and outlives a reset.
struct SignalState {
    int pipe[2] = {-1, -1};
    volatile sig_atomic_t closeSignalled = 0;
    volatile sig_atomic_t lastSignal = 0;        // the close signal that came last
    volatile sig_atomic_t endDeadlineArmed = 0;  // the first close signal set the end's deadline
    bool endRequested = false;                   // a close signal came: every window from now on is closed
};

struct Layer {
    // Handles that only need to be told apart.
    WinapiInstance moduleInstance;
    WinapiIcon applicationIcon;
    WinapiMonitor monitors[kMaxMonitors];
    WinapiWindow covers[kMaxCovers];
    WindowClass classes[kMaxClasses];
    WinapiWindow window;
    // The desktop's background, GetShellWindow's: never alive, a parent only. A child of it is
    // a wallpaper (window.cpp).
    WinapiWindow shellWindow;
    WinapiDc paintDc;
    QueueState queue;
    ErrorRecord error;
    SignalState signals;
    // paint.cpp, for the layer's tests: presents and their areas. Lookups come from the display.
    int presents = 0;
    int fences = 0;
    int presentedCount = 0;
    DisplayRect presented[16] = {};
};

extern Layer layer;
