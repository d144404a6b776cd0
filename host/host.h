// host.h - the window host: the program's module-level state and its window procedure.
//
// WinMain (host/main.cpp) sets everything up once, runs the message loop and tears down;
// WindowProc (host/window_proc.cpp) turns timer ticks into repaints, repaints into frames shown
// with one bitmap copy, and four keys into pause, speed changes and exit.
#pragma once

#include <cstdint>

#include "host/platform.h"

constexpr UINT_PTR kFrameTimer = 768;      // the one window timer
constexpr int32_t kInitialIntervalMs = 20;  // 50 frames per second at start
constexpr char kWindowClassName[] = "PavoClass";

struct HostState {
    BITMAPINFO bitmapInfo = {};     // describes the frame buffer to StretchDIBits
    int32_t timerInterval = kInitialIntervalMs;  // milliseconds, used as an unsigned count
    bool animationRunning = true;
    RECT invalidRect = {0, 0, 0, 0};  // the area each tick repaints: the whole window
    // True while the whole window shows the frame buffer as the last paint left it, so that a
    // paint need copy only what its frame changed. An erased background or a partial paint
    // makes it false, and the next paint copies everything.
    bool windowShowsLastFrame = false;
};

extern HostState hostState;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
