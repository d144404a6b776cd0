// wayland_session.h - end-to-end plumbing for Wayland: a private headless compositor (sway, on
// wlroots' headless backend with its pixman renderer), and what the tests read from it and send
// to it: screenshots (grim), keys (wtype, through the virtual-keyboard protocol) and the window
// tree (swaymsg).
//
// sway refuses to run as root; as root the compositor runs as nobody, in a runtime folder of its
// own that root's clients can still reach. Error convention as in x_session.h: set-up functions
// return false and the caller turns that into a test failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/x_session.h"

struct Compositor {
    Child process;
    std::string runtimeDir;  // XDG_RUNTIME_DIR for its clients
    std::string socket;      // WAYLAND_DISPLAY
    std::string ipcSocket;   // SWAYSOCK
    int width = 0;           // the output, in device pixels
    int height = 0;
    double scale = 1;
};

// Starts sway with one headless output of width x height device pixels at the given scale;
// with `outputs` above 1, that many (HEADLESS-1 the first), and `extraConfig` added to sway's
// configuration to place the others.
bool StartCompositor(Compositor& compositor, int width, int height, double scale, int outputs = 1,
                     const std::string& extraConfig = "");
void StopCompositor(Compositor& compositor);

// What a client of this compositor needs in its environment.
std::vector<std::string> CompositorEnv(const Compositor& compositor);

// The whole output in the frame buffer's layout (24-bit blue-green-red, rows bottom-up, padded
// to four bytes), or only the output grim calls `output`; empty when grim fails.
std::vector<uint8_t> Screenshot(Compositor& compositor, const std::string& output = "");
// The Nth output the compositor lists (from 0) at its own device pixels, through wlroots'
// screencopy (output_pixels), in the same layout: grim draws an output over its points, and so
// resamples one whose points are not whole. Empty when the copy fails.
std::vector<uint8_t> OutputPixels(Compositor& compositor, int output = 0);

// Presses and releases each key (xkb key names: "Pause", "Next", "Escape") on a new virtual
// keyboard, after giving the focused window time to take the keyboard; false when wtype fails.
bool SendKeys(Compositor& compositor, const std::vector<std::string>& keys);

// Where the compositor shows the window of process `pid`: its rectangle in the compositor's
// points, whether it is full screen and whether it keeps the desktop from going idle. False when
// it has no such window.
struct CompositorView {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    bool inhibitsIdle = false;  // holds an idle inhibitor: the desktop cannot go idle under it
};
bool FindView(Compositor& compositor, int pid, CompositorView& view);
