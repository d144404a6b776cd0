// wayland.h - the calls the Wayland back end's files share (its state record is state.h);
// nothing outside winapi/display/wayland/ includes it.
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
#include "winapi/display/wayland/state.h"

struct wl_surface;
struct zwlr_layer_surface_v1;

// --- outputs.cpp -----------------------------------------------------------------------------
// A new output global, bound; past kMaxWaylandOutputs only counted.
void AddOutput(uint32_t name, uint32_t version);
// An output global gone: the primary moves on to the first left where it was the primary.
void RemoveOutput(uint32_t name);
void ForgetOutput(WaylandOutput& output);
// Asks xdg-output for the output's place in points, once the manager is bound.
void WatchLogicalPlace(WaylandOutput& output);
bool WaylandScreenSize(DisplaySize& pixels, DisplaySize& points);
// In device pixels from the primary's top-left: each output's place in points from the
// primary's, at the primary's pixels a point, and its own mode.
int WaylandMonitors(DisplayMonitor* monitors, int capacity);
// The output with that global name, or the primary for 0; null when there is none.
const WaylandOutput* FindOutput(uint32_t globalName);
// The output's device pixels, points and whole scale; all 0 (and 1) until it described itself,
// or for null.
OutputMeasure MeasureOutput(const WaylandOutput* output);
// The output's rectangle as DisplayMonitors gives it.
DisplayRect OutputRect(const WaylandOutput& output);
// The global name of the output whose top-left is at (x, y) in the monitors' coordinates; 0 if
// there is none.
uint32_t OutputAt(int x, int y);

// --- connection.cpp --------------------------------------------------------------------------
// Reads and dispatches what has arrived without waiting; ends the process when the connection
// has failed.
void ReadArrived();
[[noreturn]] void LoseConnection();

// --- window.cpp: the back end's window operations (driver.h) --------------------------------
bool WaylandOpenWindow(const DisplayWindowRequest& request);
void WaylandCloseWindow();
void WaylandShowWindow();
bool WaylandWindowShown();
// Whether the compositor still shows what the window presents (its frame callbacks come).
bool WaylandWindowSeen();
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
// A surface the pointer may be over is going: the pointer is over nothing of ours there.
void ForgetPointerSurface(const wl_surface* surface);
void* WaylandCreateCursor(const uint8_t* data, const uint8_t* mask, int width, int height, int hotX, int hotY);
void WaylandDestroyCursor(void* cursor);
void WaylandSetCursor(void* cursor);
void BindSeat(uint32_t globalName, uint32_t version);
void ReleaseSeat();
// Repeats of a held key that are due, as key-down events.
void TakeKeyRepeats();
// The pointer's look over the window: the window's cursor, or none.
void ApplyCursor();
