// errors.h - the surface's error convention: a Win32 call that fails sets the last error, with
// the words FormatMessageA is to give for it (GetLastError, SetLastError and FormatMessageA are
// in winapi.h).
#pragma once

#include "winapi/winapi.h"

void FailWith(DWORD error, const char* text);
// Takes the display's reason for the failure it just reported as the last error.
void FailFromDisplay();
