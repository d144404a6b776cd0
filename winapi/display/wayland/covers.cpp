// covers.cpp - the Wayland back end's covers: a surface of one colour over a whole output, on
// the layer-shell overlay where the compositor offers it (without the keyboard, which stays the
// window's), full screen on that output where it does not. Its picture is a buffer of the
// output's pixels shown one to one (through a viewport, or at the output's whole scale where
// the compositor has none): a stretched pixel would be blended with what is under it at the
// edges. A black buffer is never written, so its memory is never taken.
//
// Error convention as display.h: WaylandOpenCover returns 0 with the display's error set.
#include <wayland-client.h>

#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <algorithm>
#include <cmath>

#include "winapi/display/display_errors.h"
#include "winapi/display/wayland/buffers.h"
#include "winapi/display/wayland/wayland.h"

namespace {

WaylandCover& CoverOf(void* data) { return *static_cast<WaylandCover*>(data); }

// A buffer of one colour, width x height pixels; new memory is zero, black, and left untouched.
wl_buffer* SolidBuffer(uint32_t pixel, int width, int height) {
    if (pixel == 0) return MakeShmBuffer(wayland.shm, width, height, WL_SHM_FORMAT_XRGB8888, nullptr);
    return MakeShmBuffer(wayland.shm, width, height, WL_SHM_FORMAT_XRGB8888,
                         [&](uint32_t* pixels) { std::fill(pixels, pixels + size_t(width) * size_t(height), pixel); });
}

// Shows the colour over the surface's size as configured.
void Paint(WaylandCover& cover) {
    if (!cover.shown || !cover.configured || cover.width <= 0 || cover.height <= 0) return;
    if (cover.buffer != nullptr) wl_buffer_destroy(cover.buffer);  // sized for the last configure
    const bool viewport = wayland.viewporter != nullptr;
    // As the window's over its output: the same pixels one to one, past its edge where its
    // points fall short of them (layout.h).
    const WaylandOutput* output = FindOutput(cover.outputName);
    const BufferLayout layout =
        output != nullptr ? LayoutForWindow(cover.width, cover.height, true, MeasureOutput(output), viewport)
                          : BufferLayout{cover.width * cover.scale, cover.height * cover.scale, cover.scale, 0, 0};
    if (layout.viewWidth > 0) {
        if (cover.viewport == nullptr) cover.viewport = wp_viewporter_get_viewport(wayland.viewporter, cover.surface);
        wp_viewport_set_destination(cover.viewport, layout.viewWidth, layout.viewHeight);
    } else if (cover.viewport != nullptr) {
        wp_viewport_set_destination(cover.viewport, -1, -1);
    }
    wl_surface_set_buffer_scale(cover.surface, layout.scale);
    cover.buffer = SolidBuffer(cover.pixel, layout.width, layout.height);
    if (cover.buffer == nullptr) return;  // no memory: the surface stays unmapped
    wl_surface_attach(cover.surface, cover.buffer, 0, 0);
    wl_surface_damage(cover.surface, 0, 0, cover.width, cover.height);
    wl_surface_commit(cover.surface);
}

void Configure(WaylandCover& cover, int width, int height) {
    if (width > 0 && height > 0) {
        cover.width = width;
        cover.height = height;
    }
    cover.configured = true;
    Paint(cover);
}

void OnLayerConfigure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width, uint32_t height) {
    zwlr_layer_surface_v1_ack_configure(surface, serial);
    Configure(CoverOf(data), int(width), int(height));
}

void Forget(WaylandCover& cover) {
    if (cover.viewport != nullptr) wp_viewport_destroy(cover.viewport);
    if (cover.buffer != nullptr) wl_buffer_destroy(cover.buffer);
    if (cover.layerSurface != nullptr) zwlr_layer_surface_v1_destroy(cover.layerSurface);
    if (cover.toplevel != nullptr) xdg_toplevel_destroy(cover.toplevel);
    if (cover.xdgSurface != nullptr) xdg_surface_destroy(cover.xdgSurface);
    if (cover.surface != nullptr) wl_surface_destroy(cover.surface);
    cover = WaylandCover{};
}

// Its output went: so does the cover (the program hears of the change and covers anew).
void OnLayerClosed(void* data, zwlr_layer_surface_v1*) {
    WaylandCover& cover = CoverOf(data);
    zwlr_layer_surface_v1_destroy(cover.layerSurface);
    cover.layerSurface = nullptr;
    cover.configured = false;
}

const zwlr_layer_surface_v1_listener kLayerListener = {.configure = OnLayerConfigure, .closed = OnLayerClosed};

void OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    CoverOf(data).width = width > 0 ? width : CoverOf(data).width;
    CoverOf(data).height = height > 0 ? height : CoverOf(data).height;
}

void OnToplevelClose(void*, xdg_toplevel*) {}  // only the program ends its covers
void OnBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void OnCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {
    .configure = OnToplevelConfigure,
    .close = OnToplevelClose,
    .configure_bounds = OnBounds,
    .wm_capabilities = OnCapabilities,
};

void OnSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    Configure(CoverOf(data), CoverOf(data).width, CoverOf(data).height);
}

const xdg_surface_listener kSurfaceListener = {.configure = OnSurfaceConfigure};

const WaylandOutput* OutputAt(const DisplayRect& rect) {
    for (const WaylandOutput& output : wayland.outputs) {
        if (output.output == nullptr || !output.described) continue;
        const DisplayRect r = OutputRect(output);
        if (r.left == rect.left && r.top == rect.top && r.right == rect.right && r.bottom == rect.bottom) {
            return &output;
        }
    }
    return nullptr;
}

WaylandCover* Find(int number) {
    if (number < 1 || number > kMaxWaylandCovers || wayland.covers[number - 1].surface == nullptr) return nullptr;
    return &wayland.covers[number - 1];
}

}  // namespace

int WaylandOpenCover(const DisplayRect& rect, uint8_t red, uint8_t green, uint8_t blue) {
    const WaylandOutput* output = OutputAt(rect);
    int slot = 0;
    while (slot < kMaxWaylandCovers && wayland.covers[slot].surface != nullptr) ++slot;
    if (output == nullptr || slot == kMaxWaylandCovers) {
        DisplayFail(DisplayErrorKind::kNotSupported, "a cover covers one whole output, and there is none there");
        return 0;
    }
    WaylandCover& cover = wayland.covers[slot];
    cover.rect = rect;
    cover.outputName = output->globalName;
    cover.scale = output->current.scale;
    cover.pixel = uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
    cover.surface = wl_compositor_create_surface(wayland.compositor);
    if (wayland.layerShell != nullptr) {
        cover.layerSurface = zwlr_layer_shell_v1_get_layer_surface(wayland.layerShell, cover.surface, output->output,
                                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "cover");
        zwlr_layer_surface_v1_add_listener(cover.layerSurface, &kLayerListener, &cover);
        zwlr_layer_surface_v1_set_exclusive_zone(cover.layerSurface, -1);
        PlaceOverOutput(cover.layerSurface, LayerSizeOver(MeasureOutput(output)));
    } else {
        cover.xdgSurface = xdg_wm_base_get_xdg_surface(wayland.wmBase, cover.surface);
        xdg_surface_add_listener(cover.xdgSurface, &kSurfaceListener, &cover);
        cover.toplevel = xdg_surface_get_toplevel(cover.xdgSurface);
        xdg_toplevel_add_listener(cover.toplevel, &kToplevelListener, &cover);
        xdg_toplevel_set_fullscreen(cover.toplevel, output->output);
    }
    wl_surface_commit(cover.surface);
    wl_display_flush(wayland.display);
    return slot + 1;
}

void WaylandShowCover(int number) {
    WaylandCover* cover = Find(number);
    if (cover == nullptr || cover->shown) return;
    cover->shown = true;
    Paint(*cover);
    wl_display_flush(wayland.display);
}

void WaylandCloseCover(int number) {
    WaylandCover* cover = Find(number);
    if (cover == nullptr) return;
    ForgetPointerSurface(cover->surface);
    Forget(*cover);
    wl_display_flush(wayland.display);
}

void WaylandCloseCovers() {
    for (WaylandCover& cover : wayland.covers) {
        if (cover.surface != nullptr) Forget(cover);
    }
}

bool CoverPoint(const wl_surface* surface, double x, double y, int& atX, int& atY) {
    for (const WaylandCover& cover : wayland.covers) {
        if (cover.surface == nullptr || cover.surface != surface || cover.width <= 0 || cover.height <= 0) continue;
        atX = cover.rect.left + static_cast<int>(x * (cover.rect.right - cover.rect.left) / cover.width);
        atY = cover.rect.top + static_cast<int>(y * (cover.rect.bottom - cover.rect.top) / cover.height);
        return true;
    }
    return false;
}
