// state.h - the web back end's one record, written by the file named beside each part: the
// page's callbacks record what arrives (input.cpp), and the loop's calls act on it (window.cpp).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "winapi/display/display.h"
#include "winapi/display/image_writes.h"

// What the page has said of the pointer, full screen and the tab, recorded by its callbacks as
// the browser runs them (input.cpp); its events go straight into the display's queue.
struct WebInput {
    int pointerX = 0;  // in the canvas's device pixels
    int pointerY = 0;
    bool pointerKnown = false;
    uint32_t buttonsHeld = 0;
    bool fullscreen = false;  // the page is full screen, as the browser last said
    bool hidden = false;      // the page's tab is hidden (document.hidden)
};

// The canvas the window is, and its image (window.cpp).
struct WebWindow {
    bool open = false;
    bool shown = false;
    int width = 0;
    int height = 0;
    // The image's pixels, on 64-byte lines: memory of its own, so that a canvas too large for
    // the module's memory is a failure to say rather than an abort.
    std::unique_ptr<void, decltype(&std::free)> memory{nullptr, &std::free};
    std::vector<uint64_t> marks;
    ImageWrites writes;
    DisplayImage image;
    bool pointerHidden = false;       // the window's cursor has no pixels: none over it in full screen
    bool saver = false;               // the screensaver's (topmost): input ends it, and takes no screen
    bool presentedSinceTurn = false;  // a present since the browser last had its turn
};

struct WebState {
    bool started = false;
    DisplaySize reported;  // the viewport's size last told (window.cpp)
    WebWindow window;
    WebInput input;
};

extern WebState web;
