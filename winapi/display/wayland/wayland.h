// wayland.h - the Wayland back end's own state and the calls its files share; nothing outside
// winapi/display/wayland/ includes it.
//
// The back end is a client of its own on libwayland-client: one connection, the compositor's
// globals, the outputs as they come and go, the seat's keyboard (through xkbcommon) and
// pointer, and the one window: an xdg toplevel, or for the screensaver a layer-shell overlay
// surface where the compositor offers one. Its image is shared memory (buffers.h). Nothing of
// EGL or GL is loaded.
#pragma once

#include <cstdint>
#include <vector>

#include "winapi/display/display.h"
#include "winapi/display/wayland/layout.h"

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
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct WaylandBuffers;

// One output as it last described itself: `done` makes the pending values the current ones.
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
};

constexpr int kMaxWaylandOutputs = kMaxDisplayMonitors;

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

struct WaylandPointerState {
    wl_pointer* pointer = nullptr;
    uint32_t enterSerial = 0;
    bool over = false;              // over the window's surface
    wl_surface* surface = nullptr;  // the surface it is over, the window's or a cover's
    double x = 0;                   // in the surface's points
    double y = 0;
    uint32_t buttonsHeld = 0;
};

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
    char title[128] = {};
    char className[64] = {};
    bool outputGone = false;  // the layer surface's output went: made again on the primary
    DisplaySize layerSize;    // the layer surface's size as asked, in points; 0: its output's
    int width = 0;            // device pixels
    int height = 0;
    WaylandBuffers* buffers = nullptr;
    DisplayImage image;
};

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
};

extern WaylandState wayland;

// --- connection.cpp --------------------------------------------------------------------------
// The output with that global name, or the primary for 0; null when there is none.
const WaylandOutput* FindOutput(uint32_t globalName);
// The output's device pixels, points and whole scale; all 0 (and 1) until it described itself,
// or for null.
OutputMeasure MeasureOutput(const WaylandOutput* output);
// The output's rectangle as DisplayMonitors gives it.
DisplayRect OutputRect(const WaylandOutput& output);
// Reads and dispatches what has arrived without waiting; ends the process when the connection
// has failed.
void ReadArrived();
[[noreturn]] void LoseConnection();

// --- window.cpp: the back end's window operations (driver.h) --------------------------------
bool WaylandOpenWindow(const DisplayWindowRequest& request);
void WaylandCloseWindow();
void WaylandShowWindow();
bool WaylandWindowShown();
bool WaylandPointer(int& x, int& y);
const DisplayImage* WaylandWindowImage();
void WaylandPresent(const DisplayRect* areas, int count);
void WaylandReset();
// Takes the buffers' releases, and shows what was drawn before the window could be.
void WaylandPumpWindow();
// An output changed or went: the window's layout follows it.
void OutputChanged();
// Asks for a layer surface over all of its output at `size` points (LayerSizeOver): for 0 x 0
// anchored to every edge, the output's own size; for a size of its own, anchored to the top-left,
// since the compositor would centre it between the edges, a point off where the difference is odd.
void PlaceOverOutput(zwlr_layer_surface_v1* surface, const DisplaySize& size);

// --- covers.cpp: the back end's covers (driver.h) ---------------------------------------------
int WaylandOpenCover(const DisplayRect& rect, uint8_t red, uint8_t green, uint8_t blue);
void WaylandShowCover(int cover);
void WaylandCloseCover(int cover);
void WaylandCloseCovers();
// Where a point of a cover's surface is, in monitors' coordinates; false for another surface.
bool CoverPoint(const wl_surface* surface, double x, double y, int& atX, int& atY);

// --- input.cpp -------------------------------------------------------------------------------
void* WaylandCreateCursor(const uint8_t* data, const uint8_t* mask, int width, int height, int hotX, int hotY);
void WaylandDestroyCursor(void* cursor);
void WaylandSetCursor(void* cursor);
void BindSeat(uint32_t globalName, uint32_t version);
void ReleaseSeat();
// Repeats of a held key that are due, as key-down events.
void TakeKeyRepeats();
// The pointer's look over the window: the window's cursor, or none.
void ApplyCursor();
