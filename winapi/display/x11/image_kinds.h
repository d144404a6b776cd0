// image_kinds.h - the X11 back end's two kinds of window image, one table of operations each: how the
// image is made and how its changed areas reach the screen. The window itself is SDL's in both
// (window.cpp); what differs is the image.
//
// Error convention: create returns false with the display's error set (display_errors.h).
#pragma once

#include "winapi/display/x11/state.h"

struct ImageKind {
    const char* name;
    bool (*create)(WindowState& window);
    void (*destroy)(WindowState& window);
    // After the window's size (or its output's scale) changed.
    void (*resize)(WindowState& window);
    // The image to write into; false when there is none to be had.
    bool (*image)(WindowState& window, DisplayImage& image);
    void (*present)(WindowState& window, const DisplayRect* areas, int count);
    // Takes what the back end's own connection has to say (may be null).
    void (*pump)(WindowState& window);
};

// SDL's window surface: the layer's own X11 window.
extern const ImageKind kSurfaceImage;
// Another program's X window, drawn through SDL's surface and watched for its end and size.
extern const ImageKind kForeignWindowImage;
