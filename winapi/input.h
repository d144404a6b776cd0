// input.h - what the display reports, as Win32 messages to the window.
#pragma once

// Moves everything the display has for the window into the input queue (or sends it, where
// Windows sends it), and turns a close signal into WM_CLOSE.
void PumpInput();
