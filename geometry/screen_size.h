// screen_size.h - the screen size every part of the picture is laid out for.
//
// Set once, before anything is drawn, by whoever owns the run (the window host from the system
// metrics, or a tool from its arguments); only read afterwards. Its integer halves are the
// projection centre.
#pragma once

#include <cstdint>

struct ScreenSize {
    int32_t width = 0;   // W, pixels
    int32_t height = 0;  // H, pixels
};

extern ScreenSize screenSize;
