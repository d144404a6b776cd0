// settings.h - the screensaver's one setting: the time between frames.
//
// The standalone run starts at 20 ms and changes it with Page Up and Page Down, remembering
// nothing. The screensaver modes start at the setting: on Windows the DWORD `FrameInterval`
// (milliseconds) under HKCU\Software\pavo, changed in the dialog `/c` shows; on Linux
// XScreenSaver's `--delay` (run_command.h), which its settings write into the command.
//
// Error convention: a stored value that is missing, of the wrong type or out of range reads as
// the default, never as an error; storing returns false (the last error set) when it fails.
#pragma once

#include <cstdint>

constexpr int32_t kDefaultFrameIntervalMs = 20;  // 50 frames per second
constexpr int32_t kMaxFrameIntervalMs = 1000;

// The interval a registry value gives: `present` when the value was read whole, `type` and
// `size` as the registry reports them (a DWORD is type 4, four bytes).
int32_t StoredFrameInterval(bool present, uint32_t type, uint32_t size, uint32_t value);

#ifdef _WIN32
#include "host/platform.h"

// Reading the setting and its dialog are the platform's pieces (platform_pieces.h): on Windows
// the stored value or the default, and a dialog owned by `owner` whose OK stores the value
// (status 1 when the dialog or the store failed).
bool WriteFrameIntervalSetting(int32_t intervalMs);
#endif
