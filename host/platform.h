// platform.h - the one place that chooses the windowing system: the real Win32 on Windows, our
// own Win32 subset (winapi/) everywhere else. The host is written against Win32 names only.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>  // timeBeginPeriod, timeEndPeriod
#else
#include "winapi/winapi.h"
#endif
