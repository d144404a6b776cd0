// test_hooks.h - what the layer's tests reach past the display interface for: the SDL window of
// the X11 back end, which they push SDL's events to. Nothing but the layer's test entry points
// (winapi_layer.h) includes it.
#pragma once

struct SDL_Window;

// The X11 back end's SDL window, or null (x11/window.cpp).
SDL_Window* DisplaySdlWindow();
