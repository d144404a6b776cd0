// window.h - the one window and the registered classes (RegisterClassA, CreateWindowExA,
// DestroyWindow, ShowWindow, UpdateWindow, GetClientRect, GetDesktopWindow, SendMessageA and
// InvalidateRect are in winapi.h).
//
// An HWND other than the layer's own window is another program's X window, its handle the
// window's id: a WS_CHILD of it draws into that window itself, covering it whole.
#pragma once

#include "winapi/winapi.h"

bool IsForeignWindow(HWND hwnd);
unsigned long ForeignWindowId(HWND hwnd);
