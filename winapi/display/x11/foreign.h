// foreign.h - X windows of other programs (a screensaver's), and RandR changes of the screen,
// watched on a connection of the layer's own.
#pragma once

// Starts watching the X screen for RandR changes of the primary monitor's size.
void WatchScreenChanges();
// Starts watching the window for its end, its size and its exposures; false when it is gone.
bool WatchForeignWindow(unsigned long window, int width, int height);
void ForgetForeignWindow();
int ForeignConnectionFd();  // -1 when there is none
// Turns what the watched window and the screen went through into display events.
void PumpForeignWindow();
void CloseForeignConnection();
