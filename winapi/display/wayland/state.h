// state.h - the Wayland back end's one state record, each part naming the file that writes it.
#pragma once

#include <cstdint>
#include <vector>

#include "winapi/display/display.h"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_keyboard;
struct wl_pointer;
struct wl_output;
struct wl_surface;
struct wl_buffer;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct wp_viewporter;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct wp_viewport;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct WaylandBuffers;

// outputs.cpp: one output as it last described itself; `done` makes the pending values the
// current ones.
struct WaylandOutputInfo {
    int modeWidth = 0;  // the current mode in device pixels, turned as the output is
    int modeHeight = 0;
    int scale = 1;  // the whole scale wl_output reports (a fractional one rounded up)
    int x = 0;      // its place and size in the compositor's points (xdg-output); 0 when unknown
    int y = 0;
    int logicalWidth = 0;
    int logicalHeight = 0;
};

struct WaylandOutput {
    wl_output* output = nullptr;  // null: a free slot
    zxdg_output_v1* xdgOutput = nullptr;
    uint32_t globalName = 0;
    uint32_t version = 0;
    bool turned = false;  // the pending transform swaps width and height
    WaylandOutputInfo pending;
    WaylandOutputInfo current;
    bool described = false;  // a `done` came
    char name[32] = {};      // the compositor's ("HEADLESS-1"), from wl_output 4 or xdg-output 2
};

constexpr int kMaxWaylandOutputs = kMaxDisplayMonitors;

// input.cpp: the seat's keyboard, its keymap and its repeats.
struct WaylandKeyboardState {
    wl_keyboard* keyboard = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    int repeatRate = 25;  // keys a second; 0: no repeats
    int repeatDelayMs = 600;
    uint32_t repeatKey = 0;  // the evdev code repeating; 0: none
    int repeatDisplayKey = kKeyUnnamed;
    int timerFd = -1;  // a timerfd that fires for each repeat
};

// input.cpp: the seat's pointer (ForgetPointerSurface for a surface that goes).
struct WaylandPointerState {
    wl_pointer* pointer = nullptr;
    uint32_t enterSerial = 0;
    bool over = false;              // over the window's surface
    wl_surface* surface = nullptr;  // the surface it is over, the window's or a cover's
    double x = 0;                   // in the surface's points
    double y = 0;
    uint32_t buttonsHeld = 0;
};

// window.cpp: the one window.
struct WaylandWindow {
    bool open = false;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zwlr_layer_surface_v1* layerSurface = nullptr;
    bool configured = false;  // the first configure came: buffers may be attached
    bool shown = false;       // ShowWindow: what is presented reaches the screen
    int pendingWidth = 0;     // the configure in progress, in points
    int pendingHeight = 0;
    bool pendingFullscreen = false;
    int pointsWidth = 0;  // as configured
    int pointsHeight = 0;
    bool fullscreen = false;  // full screen, or a layer surface covering its output
    uint32_t outputName = 0;  // the output it is on (the global's name); 0: the primary
    int requestWidth = 0;     // device pixels asked for, for a configure that leaves the size to us
    int requestHeight = 0;
    bool coversScreen = false;  // asked to cover the primary monitor: full screen, or the overlay
    bool topmost = false;
    bool wallpaper = false;  // on the background layer of its output (outputName), taking no input
    char title[128] = {};
    char className[64] = {};
    bool outputGone = false;  // the layer surface's output went: made again on the primary
    DisplaySize layerSize;    // the layer surface's size as asked, in points; 0: its output's
    int width = 0;            // device pixels
    int height = 0;
    WaylandBuffers* buffers = nullptr;
    DisplayImage image;
};

// covers.cpp: a surface of one colour over a whole output.
struct WaylandCover {
    wl_surface* surface = nullptr;  // null: a free slot
    zwlr_layer_surface_v1* layerSurface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wp_viewport* viewport = nullptr;
    wl_buffer* buffer = nullptr;
    DisplayRect rect;         // the monitor's, in device pixels
    uint32_t outputName = 0;  // its output's global
    uint32_t pixel = 0;
    int scale = 1;  // the output's whole scale
    int width = 0;  // as configured, in points
    int height = 0;
    uint32_t pendingSerial = 0;
    bool configured = false;
    bool shown = false;
};

constexpr int kMaxWaylandCovers = kMaxDisplayMonitors;

// The globals and the connection are connection.cpp's, the outputs and what was reported of them
// outputs.cpp's; each part above names its own.
struct WaylandState {
    wl_display* display = nullptr;  // null: not connected
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wp_viewporter* viewporter = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wl_seat* seat = nullptr;
    WaylandOutput outputs[kMaxWaylandOutputs];
    std::vector<uint32_t> outputsLeftOut;  // the global names of outputs past those: only counted
    uint32_t primaryName = 0;              // the output taken for the primary monitor; 0: none yet
    int reportedWidth = 0;                 // the primary's size the surface was last told
    int reportedHeight = 0;
    DisplayMonitor reportedMonitors[kMaxWaylandOutputs];  // and the monitors
    int reportedMonitorCount = 0;
    bool reading = false;  // a read is prepared around the loop's sleep
    WaylandKeyboardState keyboard;
    WaylandPointerState pointer;
    WaylandWindow window;
    void* cursor = nullptr;  // the window's cursor (input.cpp); null: the compositor's
    WaylandCover covers[kMaxWaylandCovers];
};

extern WaylandState wayland;
