// buffers.h - the Wayland window's image: a few buffers in shared memory, attached to the
// window's surface with only what changed marked as damage, and brought up to date from one
// another as they are handed out, so that to the surface they are one image (one serial).
//
// Error convention as display.h: CreateBuffers returns null with the display's error set.
#pragma once

#include <cstdint>
#include <functional>

#include "winapi/display/display.h"
#include "winapi/display/wayland/layout.h"

struct wl_display;
struct wl_surface;
struct wl_shm;
struct wl_buffer;
struct wp_viewporter;
struct WaylandBuffers;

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
// Whether anyone can see what was presented: false once the compositor has left the last
// present's frame callback unanswered for a while (it answers only for what it shows: not on a
// workspace not shown, nor under a full-screen window). Slow frames are not unseen ones.
bool BuffersSeen(const WaylandBuffers* buffers);
// Takes the compositor's releases, and shows what was kept once it may.
void PumpBuffers(WaylandBuffers* buffers, bool showable);

// One buffer of width x height pixels of 4 bytes in shared memory of its own, `fill` writing its
// pixels (none: left as new memory is, zero); null when there is no memory for it.
wl_buffer* MakeShmBuffer(wl_shm* shm, int width, int height, uint32_t format,
                         const std::function<void(uint32_t* pixels)>& fill);
