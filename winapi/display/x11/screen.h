// screen.h - the primary screen's size on the SDL back end, as RandR last reported it.
// X11ScreenSize (x11.h) is false until video has started.
#pragma once

#include "winapi/display/display.h"

// Records a change of the primary screen that SDL did not see (RandR's), and queues
// kScreenChanged when it differs from what was reported until now, or the monitors changed.
void NoteScreenChange(int width, int height, bool monitorsChanged);
// Takes the size as it is now for the one the surface was told.
void NoteScreenReported();
// Forgets what was seen and reported, as at the start: for a reset of the display.
void ForgetScreenChanges();
