// display_state.h - the display part's one state record, `display`: each unit's own small record
// in it, so that DisplayReset and the process's end can find all of it. Only for the units of
// winapi/display/; the surface sees display.h.
#pragma once

#include <SDL2/SDL.h>

#include "winapi/display/display.h"

struct _XDisplay;
struct DisplayBackEnd;

// display_errors.cpp: why the last call failed.
struct ErrorState {
    DisplayErrorKind kind = DisplayErrorKind::kNone;
    char text[256] = {};
};

// video.cpp: SDL's video, started on first use and kept for the process.
struct VideoState {
    bool started = false;
    bool failed = false;
};

// screen.cpp: the screen as RandR (x11_foreign.cpp) last reported it: after a change it stands
// for SDL's desktop mode, which SDL 2.26 does not bring up to date.
struct ScreenState {
    int changedWidth = 0;  // 0: no change seen
    int changedHeight = 0;
};

// events.cpp: what the display had to say, in order, until the surface takes it.
struct EventQueue {
    static constexpr int kCapacity = 256;
    DisplayEvent items[kCapacity] = {};
    int head = 0;
    int count = 0;
};

// sdl_window.cpp: the one display window.
struct WindowState {
    SDL_Window* sdl = nullptr;  // null: no window
    const DisplayBackEnd* backEnd = nullptr;
    int width = 0;  // device pixels
    int height = 0;
    bool foreign = false;         // drawn into another program's X window
    unsigned long foreignId = 0;  // that window
    unsigned long xid = 0;        // on X11, the window's id, for the errors that name it
    // On X11: the id of the layer's own window once another client destroyed it. Errors that
    // name it are expected from then on, while SDL lets go of the window.
    unsigned long destroyedXid = 0;
    bool destroyedReported = false;
    DisplayImage image;  // as the last lookup found it
};

// connection.cpp: SDL's X connection, around the loop's sleep.
struct SdlConnection {
    int fd = -1;
    // Something may have come in since the last pump: a wait woke for a display, or a request
    // went out whose reply may have brought events with it.
    bool pumpDue = true;
};

// x11_foreign.cpp: X windows of other clients, and the screen's RandR changes, watched on a
// connection of the layer's own.
struct ForeignWatch {
    _XDisplay* connection = nullptr;
    unsigned long window = 0;  // the watched window; 0: none
    bool gone = false;
    bool goneReported = false;
    int width = 0;
    int height = 0;
    int randrEventBase = -1;  // -1: not watched
};

struct DisplayState {
    uint64_t imageSerials = 0;  // the last serial given to a window image: never reused
    ErrorState error;
    VideoState video;
    ScreenState screen;
    EventQueue events;
    WindowState window;
    SdlConnection connection;
    ForeignWatch foreign;
};

extern DisplayState display;
