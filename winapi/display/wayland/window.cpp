// window.cpp - the Wayland back end's one window: its surface and role, the compositor's
// configures, and the layout of its image in device pixels.
//
// A window that covers the screen is full screen on the primary output: for the screensaver (a
// topmost one) a layer-shell surface on the overlay layer where the compositor offers one, above
// panels and full-screen windows and with the keyboard its own; otherwise an xdg toplevel. The
// compositor sizes the window in its points; the image is in the output's device pixels:
//   - at a whole scale, points times the scale, declared at that scale;
//   - at a fractional one (known from xdg-output: the mode over the logical size), the output's
//     pixels through a viewport over the window's points, where the compositor offers viewports.
// Error convention as display.h: a failed open leaves the reason.
#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <cmath>
#include <cstdio>
#include <cstdint>

#include "winapi/display/display_errors.h"
#include "winapi/display/events.h"
#include "winapi/display/wayland/buffers.h"
#include "winapi/display/wayland/wayland.h"

namespace {

WaylandWindow& Window() { return wayland.window; }

// --- The layout --------------------------------------------------------------------------------

int Scaled(int value, int to, int from) {
    return from > 0 ? static_cast<int>(std::lround(double(value) * to / from)) : value;
}

BufferLayout LayoutFor(const WaylandWindow& window) {
    const OutputMeasure output = MeasureOutput(FindOutput(window.outputName));
    return LayoutForWindow(window.pointsWidth, window.pointsHeight, window.fullscreen, output,
                           wayland.viewporter != nullptr);
}

DisplaySize LayerSizeFor(const WaylandWindow& window) {
    return LayerSizeOver(MeasureOutput(FindOutput(window.outputName)));
}

// Asks the compositor for the layer surface's size anew where the output's needs another; true
// when it did, and a configure of that size is to come.
bool AskLayerSize(WaylandWindow& window) {
    const DisplaySize size = LayerSizeFor(window);
    if (size.width == window.layerSize.width && size.height == window.layerSize.height) return false;
    window.layerSize = size;
    PlaceOverOutput(window.layerSurface, size);
    return true;
}

// New buffers where the layout changed; the surface hears of a new image as of a new size, and
// paints it whole. `opening`: the size is told as the window opens instead.
bool Relayout(bool opening) {
    WaylandWindow& window = Window();
    if (!window.configured) return true;
    if (window.layerSurface != nullptr && AskLayerSize(window)) {
        wl_surface_commit(window.surface);  // the configure it brings lays the window out
        return true;
    }
    const BufferLayout layout = LayoutFor(window);
    if (window.buffers != nullptr && SameBufferLayout(BuffersLayout(*window.buffers), layout)) return true;
    DestroyBuffers(window.buffers, true);
    window.buffers = CreateBuffers(wayland.display, window.surface, wayland.shm, wayland.viewporter, layout);
    if (window.buffers == nullptr) {
        if (opening) return false;
        DisplayLost("the window image");
    }
    window.width = layout.width;
    window.height = layout.height;
    if (!opening) PushSizeEvent(DisplayEventKind::kResized, layout.width, layout.height);
    return true;
}

// A configure's size in points; 0 leaves it to the window: its size until now, or at first the
// one asked for.
void Configure(int width, int height, bool fullscreen) {
    WaylandWindow& window = Window();
    if (width <= 0 || height <= 0) {
        width = window.pointsWidth;
        height = window.pointsHeight;
    }
    if (width <= 0 || height <= 0) {
        const OutputMeasure output = MeasureOutput(FindOutput(window.outputName));
        width = Scaled(window.requestWidth, output.points.width, output.pixels.width);
        height = Scaled(window.requestHeight, output.points.height, output.pixels.height);
    }
    const bool first = !window.configured;
    window.pointsWidth = width > 0 ? width : 1;
    window.pointsHeight = height > 0 ? height : 1;
    window.fullscreen = fullscreen;
    window.configured = true;
    if (!first) Relayout(false);
}

// --- The roles' events -------------------------------------------------------------------------

void OnToplevelConfigure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
    WaylandWindow& window = Window();
    window.pendingWidth = width;
    window.pendingHeight = height;
    window.pendingFullscreen = false;
    const uint32_t* state = nullptr;
    for (state = static_cast<const uint32_t*>(states->data);
         reinterpret_cast<const char*>(state) < static_cast<const char*>(states->data) + states->size; ++state) {
        if (*state == XDG_TOPLEVEL_STATE_FULLSCREEN) window.pendingFullscreen = true;
    }
}

void OnToplevelClose(void*, xdg_toplevel*) {
    DisplayEvent event;
    event.kind = DisplayEventKind::kCloseAsked;
    PushDisplayEvent(event);
}

void OnBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void OnCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {
    .configure = OnToplevelConfigure,
    .close = OnToplevelClose,
    .configure_bounds = OnBounds,
    .wm_capabilities = OnCapabilities,
};

void OnSurfaceConfigure(void*, xdg_surface* surface, uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    const WaylandWindow& window = Window();
    Configure(window.pendingWidth, window.pendingHeight, window.pendingFullscreen);
}

const xdg_surface_listener kSurfaceListener = {.configure = OnSurfaceConfigure};

void OnLayerConfigure(void*, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width, uint32_t height) {
    zwlr_layer_surface_v1_ack_configure(surface, serial);
    Configure(static_cast<int>(width), static_cast<int>(height), true);
}

// The output went, and the surface with it.
// Its output went: the window is made again on the primary (the next pump), as a Windows
// program's window stays when a monitor goes.
void OnLayerClosed(void*, zwlr_layer_surface_v1*) { Window().outputGone = true; }

const zwlr_layer_surface_v1_listener kLayerListener = {.configure = OnLayerConfigure, .closed = OnLayerClosed};

void OnEnter(void*, wl_surface*, wl_output* entered) {
    for (const WaylandOutput& output : wayland.outputs) {
        if (output.output == entered && output.output != nullptr) {
            Window().outputName = output.globalName;
            Relayout(false);
        }
    }
}

void OnLeave(void*, wl_surface*, wl_output*) {}

const wl_surface_listener kWlSurfaceListener = {.enter = OnEnter, .leave = OnLeave};

bool CoversScreen(const DisplayWindowRequest& request) {
    const DisplaySize pixels = MeasureOutput(FindOutput(0)).pixels;
    return request.popup && request.x <= 0 && request.y <= 0 && request.x + request.width >= pixels.width &&
           request.y + request.height >= pixels.height;
}

// A wallpaper: the background layer of its own output, over all of it (under panels too, as a
// wallpaper program's), with no keyboard and an empty input region, so that the pointer and
// every click go through to the desktop.
void GiveWallpaperRole(WaylandWindow& window, wl_output* output) {
    window.layerSurface = zwlr_layer_shell_v1_get_layer_surface(wayland.layerShell, window.surface, output,
                                                                ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, window.className);
    zwlr_layer_surface_v1_add_listener(window.layerSurface, &kLayerListener, nullptr);
    window.layerSize = LayerSizeFor(window);
    PlaceOverOutput(window.layerSurface, window.layerSize);
    zwlr_layer_surface_v1_set_exclusive_zone(window.layerSurface, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(window.layerSurface,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_region* nothing = wl_compositor_create_region(wayland.compositor);
    wl_surface_set_input_region(window.surface, nothing);
    wl_region_destroy(nothing);
}

void GiveRole() {
    WaylandWindow& window = Window();
    const WaylandOutput* on = FindOutput(window.outputName);
    wl_output* output = on != nullptr ? on->output : nullptr;
    if (window.wallpaper) {
        GiveWallpaperRole(window, output);
        return;
    }
    if (window.coversScreen && window.topmost && wayland.layerShell != nullptr) {
        window.layerSurface = zwlr_layer_shell_v1_get_layer_surface(
            wayland.layerShell, window.surface, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, window.className);
        zwlr_layer_surface_v1_add_listener(window.layerSurface, &kLayerListener, nullptr);
        window.layerSize = LayerSizeFor(window);
        PlaceOverOutput(window.layerSurface, window.layerSize);
        zwlr_layer_surface_v1_set_exclusive_zone(window.layerSurface, -1);  // over panels too
        zwlr_layer_surface_v1_set_keyboard_interactivity(window.layerSurface,
                                                         ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        return;
    }
    window.xdgSurface = xdg_wm_base_get_xdg_surface(wayland.wmBase, window.surface);
    xdg_surface_add_listener(window.xdgSurface, &kSurfaceListener, nullptr);
    window.toplevel = xdg_surface_get_toplevel(window.xdgSurface);
    xdg_toplevel_add_listener(window.toplevel, &kToplevelListener, nullptr);
    xdg_toplevel_set_title(window.toplevel, window.title);
    xdg_toplevel_set_app_id(window.toplevel, window.className);
    if (window.coversScreen) xdg_toplevel_set_fullscreen(window.toplevel, output);
}

// A new surface with its role, once the compositor has configured it.
void MakeSurface() {
    WaylandWindow& window = Window();
    window.configured = false;
    if (!window.wallpaper) window.outputName = wayland.primaryName;
    window.surface = wl_compositor_create_surface(wayland.compositor);
    wl_surface_add_listener(window.surface, &kWlSurfaceListener, nullptr);
    GiveRole();
    wl_surface_commit(window.surface);  // no buffer: the compositor answers with the first configure
    // The first configure says the window's size; nothing may be attached before it.
    while (!window.configured) {
        if (wl_display_roundtrip(wayland.display) < 0) LoseConnection();
    }
}

void DestroyRole(WaylandWindow& window) {
    if (window.layerSurface != nullptr) zwlr_layer_surface_v1_destroy(window.layerSurface);
    if (window.toplevel != nullptr) xdg_toplevel_destroy(window.toplevel);
    if (window.xdgSurface != nullptr) xdg_surface_destroy(window.xdgSurface);
    if (window.surface != nullptr) wl_surface_destroy(window.surface);
}

}  // namespace

// =============================================================================================
// The back end's window operations
// =============================================================================================

bool WaylandOpenWindow(const DisplayWindowRequest& request) {
    WaylandWindow& window = Window();
    if (window.open) return DisplayFail(DisplayErrorKind::kNotSupported, "the display has a window already");
    window = WaylandWindow{};
    window.open = true;
    window.requestWidth = request.width;
    window.requestHeight = request.height;
    window.coversScreen = CoversScreen(request);
    window.topmost = request.topmost;
    window.wallpaper = request.wallpaper;
    if (window.wallpaper) {
        window.outputName = OutputAt(request.x, request.y);
        if (wayland.layerShell == nullptr || window.outputName == 0) {
            window = WaylandWindow{};
            return DisplayFail(
                DisplayErrorKind::kNotSupported,
                wayland.layerShell == nullptr
                    ? "the compositor offers no layer-shell (zwlr_layer_shell_v1), which a wallpaper needs"
                    : "there is no output at that place to put a wallpaper on");
        }
    }
    std::snprintf(window.title, sizeof window.title, "%s", request.title != nullptr ? request.title : "");
    std::snprintf(window.className, sizeof window.className, "%s",
                  request.className != nullptr ? request.className : "");
    MakeSurface();
    if (!Relayout(true)) {
        DestroyRole(window);
        window = WaylandWindow{};
        return false;
    }
    ApplyCursor();
    if (window.width != request.width || window.height != request.height) {
        PushSizeEvent(DisplayEventKind::kResized, window.width, window.height);
    }
    return true;
}

void WaylandCloseWindow() {
    WaylandWindow& window = Window();
    if (!window.open) return;
    DestroyBuffers(window.buffers, true);  // the surface goes with them
    ForgetPointerSurface(window.surface);
    DestroyRole(window);
    window = WaylandWindow{};
    wl_display_flush(wayland.display);
}

void WaylandShowWindow() { Window().shown = Window().open; }

bool WaylandWindowShown() { return Window().open && Window().shown; }

bool WaylandWindowSeen() { return Window().buffers == nullptr || BuffersSeen(Window().buffers); }

// A Wayland client learns where the pointer is only while it is over one of its surfaces.
bool WaylandPointer(int& x, int& y) {
    const WaylandWindow& window = Window();
    const WaylandPointerState& pointer = wayland.pointer;
    if (pointer.surface != nullptr && CoverPoint(pointer.surface, pointer.x, pointer.y, x, y)) return true;
    if (!window.open || !pointer.over || window.buffers == nullptr) return false;
    // The surface's points: its viewport's, or its buffer's at the scale it is declared at.
    const BufferLayout layout = BuffersLayout(*window.buffers);
    const int pointsWidth = layout.viewWidth > 0 ? layout.viewWidth : layout.width / layout.scale;
    const int pointsHeight = layout.viewHeight > 0 ? layout.viewHeight : layout.height / layout.scale;
    if (pointsWidth <= 0 || pointsHeight <= 0) return false;
    x = static_cast<int>(pointer.x * window.width / pointsWidth);
    y = static_cast<int>(pointer.y * window.height / pointsHeight);
    return true;
}

const DisplayImage* WaylandWindowImage() {
    WaylandWindow& window = Window();
    if (window.buffers == nullptr) return nullptr;
    BuffersImage(window.buffers, window.image);
    return &window.image;
}

void WaylandPresent(const DisplayRect* areas, int count) {
    WaylandWindow& window = Window();
    if (window.buffers != nullptr) PresentBuffers(window.buffers, areas, count, window.shown);
}

void WaylandPumpWindow() {
    WaylandWindow& window = Window();
    if (window.open && window.outputGone && window.wallpaper) {
        // A wallpaper's output went, and its animation with it.
        window.outputGone = false;
        DisplayEvent gone;
        gone.kind = DisplayEventKind::kWindowGone;
        PushDisplayEvent(gone);
        return;
    }
    if (window.open && window.outputGone && FindOutput(0) != nullptr) {
        // Made again on the primary; the surface hears of it as of a new size, and paints it.
        window.outputGone = false;
        DestroyBuffers(window.buffers, true);
        window.buffers = nullptr;
        ForgetPointerSurface(window.surface);
        DestroyRole(window);
        window.layerSurface = nullptr;
        window.toplevel = nullptr;
        window.xdgSurface = nullptr;
        MakeSurface();
        Relayout(false);
    }
    if (window.buffers != nullptr) PumpBuffers(window.buffers, window.shown);
}

void WaylandReset() {
    WaylandCloseWindow();
    WaylandCloseCovers();
}

void PlaceOverOutput(zwlr_layer_surface_v1* surface, const DisplaySize& size) {
    const uint32_t topLeft = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;
    const uint32_t edges = topLeft | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
    zwlr_layer_surface_v1_set_anchor(surface, size.width > 0 ? topLeft : edges);
    zwlr_layer_surface_v1_set_size(surface, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height));
}

void OutputChanged() {
    if (Window().open) Relayout(false);
}
