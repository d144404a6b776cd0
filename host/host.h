// host.h - the window host: the program's module-level state and its window procedure.
//
// WinMain (host/main.cpp) reads what it was started for (host/run_command.h), sets everything up
// once, runs the message loop and tears down; WindowProc (host/window_proc.cpp) turns timer
// ticks into repaints, repaints into frames copied to the window (only the parts that changed,
// in one paint), and, in the standalone run, four keys into pause, speed changes and exit. As a
// screensaver any key, mouse button, pointer move or loss of activation ends it instead; the
// preview and a wallpaper read no input at all.
#pragma once

#include <cstdint>
#include <string>

#include "host/platform.h"
#include "host/run_command.h"
#include "host/settings.h"

constexpr UINT_PTR kFrameTimer = 768;  // the one window timer
constexpr char kWindowClassName[] = "PavoClass";
constexpr char kBlankClassName[] = "PavoBlankClass";  // the screensaver's other monitors
// Pixels the pointer may drift before the screensaver ends, where the system's drag threshold
// (twice which is the allowance, the same few points on every screen) is not to be had.
constexpr LONG kPointerSlack = 8;
constexpr DWORD kMoveConfirmMs = 100;  // how long a move must stay before it ends the screensaver

struct HostState {
    BITMAPINFO bitmapInfo = {};                       // describes the frame buffer to StretchDIBits
    int32_t timerInterval = kDefaultFrameIntervalMs;  // milliseconds, used as an unsigned count
    bool animationRunning = true;
    RECT invalidRect = {0, 0, 0, 0};  // the area each tick repaints: the whole window
    // True while the whole window shows the frame buffer as the last paint left it, so that a
    // paint need copy only what its frame changed. An erased background or a partial paint
    // makes it false, and the next paint copies everything.
    bool windowShowsLastFrame = false;
    RunMode mode = RunMode::kStandalone;
    POINT pointerAtStart = {0, 0};  // the screensaver's: where the pointer was when it began
    // Whether pointerAtStart is known. Where the system cannot say at start (a Wayland window
    // learns of the pointer only when it enters), the first move's position stands for it.
    bool pointerKnown = false;
    // The virtual screen's top-left when pointerAtStart was taken: coordinates count from the
    // primary monitor, so a new primary moves the pointer's coordinates with no one touching it.
    POINT screenOrigin = {0, 0};
    // When the pointer was first seen away from its start (GetTickCount); 0: it is not.
    DWORD moveSeenMs = 0;
    // The screensaver's: this run's window was activated (WM_ACTIVATEAPP TRUE), so that a loss
    // of activation is its own.
    bool activatedThisRun = false;
    HWND mainWindow = nullptr;  // the window the animation runs in
    // How the run ends, written by the window procedure alone (ClearRunEnd for a new run):
    bool ending = false;  // the screensaver is closing its window
    // The window or the screen changed size: the run ends and starts over at the new size.
    bool restartAtNewSize = false;
    // Why the run cannot go on, found while it ran: it ends, and says this.
    std::string failure;
    // A wallpaper's: its monitor's name and where it is, where the run draws, and when it was
    // last looked for.
    std::string wallpaperName;
    RECT wallpaperMonitor = {0, 0, 0, 0};
    DWORD wallpaperCheckedMs = 0;
};

extern HostState hostState;

// The header of a bottom-up 24-bit BI_RGB bitmap of width x height pixels: the frame buffer as
// StretchDIBits is told of it.
void FillBitmapHeader(BITMAPINFO& info, int32_t width, int32_t height);

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Forgets how the last run ended (ending, restartAtNewSize, failure), before a new one.
void ClearRunEnd();

// The screensaver's: takes where the pointer is now as where it started (pointerAtStart).
void TakePointerAtStart();

// The black windows that cover the screensaver's other monitors: input ends the screensaver.
LRESULT CALLBACK BlankWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
