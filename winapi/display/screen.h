// screen.h - the primary screen's size, as the display last reported it. DisplayScreenSize
// (display.h) is false until video has started.
#pragma once

#include "winapi/display/display.h"

// Records a change of the primary screen that SDL did not see (RandR, the Wayland output), and
// queues kScreenChanged when it differs from what was reported until now. `scale`: device
// pixels per point, on Wayland.
void NoteScreenChange(int width, int height, int scale);
