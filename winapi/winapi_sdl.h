// winapi_sdl.h - what the Linux layer offers beyond the Win32 subset: its start and end, and
// access to the SDL window behind an HWND for the layer's own tests.
#pragma once

#include <SDL2/SDL.h>

#include "winapi/winapi.h"

// Makes SIGINT and SIGTERM close the window (through WM_CLOSE) instead of killing the process.
// Called by the layer's main before WinMain.
void WinapiInstallSignalHandlers();

// Releases SDL. Called by the layer's main after WinMain returns.
void WinapiShutdown();

// The SDL window of a live HWND, or null.
SDL_Window* WinapiSdlWindow(HWND hwnd);

// The interval in milliseconds of a live timer (after the minimum is applied), or 0 if there is
// no such timer: lets tests see what SetTimer and KillTimer left behind.
UINT WinapiTimerInterval(HWND hwnd, UINT_PTR id);
