// paint.h - the paint context and what reaches the display (BeginPaint, EndPaint and
// StretchDIBits are in winapi.h).
#pragma once

#include "winapi/winapi.h"

// The default handling of WM_ERASEBKGND: fills the DC's area with the class brush; false when
// there is no brush or no paint.
bool EraseBackground(HWND hwnd, HDC dc);
// The whole window image reaches the screen again (an expose).
void PresentWholeWindow();
// Something other than the bitmap copy wrote rows [top, bottom) of the window image, or the
// image is a new one: its black marks no longer hold there.
