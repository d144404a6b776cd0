// display_state.h - what the display's shared files keep: the error of the last call, the event
// queue and the count of image serials. Each back end keeps its own state in its folder.
#pragma once

#include <cstdint>

#include "winapi/display/display.h"

// display_errors.cpp: why the last call failed.
struct ErrorState {
    DisplayErrorKind kind = DisplayErrorKind::kNone;
    char text[256] = {};
};

// events.cpp: what the display had to say, in order, until the surface takes it.
struct EventQueue {
    static constexpr int kCapacity = 256;
    DisplayEvent items[kCapacity] = {};
    int head = 0;
    int count = 0;
};

struct DisplayState {
    uint64_t imageSerials = 0;  // the last serial given to a window image: never reused
    ErrorState error;
    EventQueue events;
};

extern DisplayState display;
