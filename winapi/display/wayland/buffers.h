// buffers.h - the Wayland window's image: a few buffers in shared memory, attached to the
// window's surface with only what changed marked as damage, and brought up to date from one
// another as they are handed out, so that to the surface they are one image (one serial).
//
// Error convention as display.h: CreateBuffers returns null with the display's error set.
#pragma once

#include "winapi/display/display.h"

struct wl_display;
struct wl_surface;
struct wl_shm;
struct wp_viewporter;
struct WaylandBuffers;

// What the buffers are for the window as it is now: their size in device pixels, the scale
// they are declared at (one buffer pixel to one device pixel: the window's pixels over its
// points), and the points a viewport shows them over (0: none).
struct BufferLayout {
    int width = 0;
    int height = 0;
    int scale = 1;
    int viewWidth = 0;
    int viewHeight = 0;
};

bool SameBufferLayout(const BufferLayout& a, const BufferLayout& b);

WaylandBuffers* CreateBuffers(wl_display* display, wl_surface* surface, wl_shm* shm, wp_viewporter* viewporter,
                              const BufferLayout& layout);
// `replaced`: new buffers follow at once, and the surface keeps showing the old ones until then
// instead of being unmapped.
void DestroyBuffers(WaylandBuffers* buffers, bool replaced);
const BufferLayout& BuffersLayout(const WaylandBuffers& buffers);
// The image to write into for the next paint.
void BuffersImage(WaylandBuffers* buffers, DisplayImage& image);
// The areas reach the screen once `showable` (the window is shown and configured); until then
// they are kept for the first present that may.
void PresentBuffers(WaylandBuffers* buffers, const DisplayRect* areas, int count, bool showable);
// Takes the compositor's releases, and shows what was kept once it may.
void PumpBuffers(WaylandBuffers* buffers, bool showable);
