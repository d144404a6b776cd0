// state.h - the web back end's one record, written by the file named beside each part: the
// page's callbacks record what arrives (input.cpp), and the loop's calls act on it (window.cpp).
#pragma once

#include <cstdint>

#include "winapi/display/display.h"
#include "winapi/display/web/canvas_copy.h"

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

// The canvas the window is (window.cpp). It keeps its own pixels, so there is no window image:
// each copy and fill goes onto the canvas as it is made (canvas_copy.h).
struct WebWindow {
    bool open = false;
    bool shown = false;
    int width = 0;
    int height = 0;
    CanvasCopy copy;                  // written by canvas_copy.cpp alone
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
