// state.h - the X11 back end's state record, `x11`: each of its files' own small record in it,
// so that its reset and the process's end find all of it. Only for the files of
// winapi/display/x11/.
#pragma once

#include <SDL2/SDL.h>

#include <vector>

#include "winapi/display/display.h"
#include "winapi/display/image_writes.h"

struct _XDisplay;

constexpr int kMaxWatchedMonitors = kMaxDisplayMonitors;

// video.cpp: SDL's video, started on first use and kept for the process.
struct VideoState {
    bool started = false;
    bool failed = false;
};

// screen.cpp: the screen as RandR (own_connection.cpp) last reported it: after a change it stands
// for SDL's desktop mode, which SDL 2.26 does not bring up to date.
struct ScreenState {
    int changedWidth = 0;  // 0: no change seen
    int changedHeight = 0;
    int reportedWidth = 0;  // what the surface was last told
    int reportedHeight = 0;
};

// window.cpp: the one display window.
struct WindowState {
    SDL_Window* sdl = nullptr;  // null: no window
    int width = 0;              // device pixels
    int height = 0;
    bool foreign = false;         // drawn into another program's X window
    bool wallpaper = false;       // a desktop window below every other, over its monitor
    unsigned long foreignId = 0;  // that window
    unsigned long xid = 0;        // on X11, the window's id, for the errors that name it
    // On X11: the id of the layer's own window once another client destroyed it. Errors that
    // name it are expected from then on, while SDL lets go of the window.
    unsigned long destroyedXid = 0;
    bool destroyedReported = false;
    DisplayImage image;  // as the last lookup found it
    // surface.cpp: the image's marks (image_writes.h), all set for each new image.
    std::vector<uint64_t> marks;
    ImageWrites writes;
    int x = 0;  // where it was asked for, with the primary monitor's top-left at (0, 0)
    int y = 0;
};

// connection.cpp: SDL's X connection, around the loop's sleep.
struct X11ConnectionState {
    int fd = -1;
    // Something may have come in since the last pump: a wait woke for a display, or a request
    // went out whose reply may have brought events with it.
    bool pumpDue = true;
};

// own_connection.cpp: the layer's own connection, and the screen's RandR changes watched on it.
struct OwnConnectionState {
    _XDisplay* connection = nullptr;
    int randrEventBase = -1;                       // -1: not watched
    DisplayMonitor monitors[kMaxWatchedMonitors];  // as RandR last gave them
    int monitorCount = 0;
    int monitorTotal = 0;  // RandR's count, which may pass what is kept
};

// foreign.cpp: the X window of another client drawn into, watched on the layer's connection.
struct ForeignWatch {
    unsigned long window = 0;  // the watched window; 0: none
    bool gone = false;
    bool goneReported = false;
    int width = 0;
    int height = 0;
};

// sight.cpp: whether anyone can see the window drawn in, as the X server last said.
struct SightState {
    unsigned long window = 0;  // the X window watched; 0: none
    bool obscured = false;     // fully covered by other windows
    bool unmapped = false;
};

// covers.cpp: override-redirect windows of one colour over the other monitors.
constexpr int kMaxX11Covers = kMaxDisplayMonitors;
struct CoverWindows {
    unsigned long windows[kMaxX11Covers] = {};  // X window ids; 0: a free slot
    unsigned long emptyCursor = 0;
    int originX = 0;  // the primary monitor's top-left when the covers were placed
    int originY = 0;
};

struct X11State {
    VideoState video;
    ScreenState screen;
    WindowState window;
    X11ConnectionState connection;
    OwnConnectionState own;
    ForeignWatch foreign;
    SightState sight;
    CoverWindows covers;
};

extern X11State x11;
