// test_hooks.h - what the layer's tests and benchmarks reach past the display interface for:
// the off-screen display (offscreen/offscreen.h), taken instead of any the environment names.
// Nothing but the layer's test entry points (winapi_layer.h) includes it.
#pragma once

// From the next start on, the display is the off-screen one (display.cpp).
void DisplayUseOffscreen();
