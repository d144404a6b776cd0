// events.h - the display's event queue: back ends push, DisplayNextEvent hands out in order.
// Past its capacity an event is dropped, as a full Win32 queue drops input.
#pragma once

#include "winapi/display/display.h"

void PushDisplayEvent(const DisplayEvent& event);
void PushSizeEvent(DisplayEventKind kind, int width, int height);
// Drops what is queued: it was about a window that has gone.
void ClearDisplayEvents();
// Whether anything is queued: for a wait that must not sleep past it.
bool DisplayEventsQueued();
