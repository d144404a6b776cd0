// display_errors.h - the display part's error convention (see display.h): a failing call leaves
// its kind and one line here, and a display lost while running ends the process.
#pragma once

#include <functional>
#include <string>

#include "winapi/display/display.h"

// `text` with every control character written as an escape (\n, \t, \xHH): a name from the
// environment cannot break the one line or reach the terminal as a sequence.
std::string EscapeControls(const std::string& text);

// Records why the call fails; returns false, for `return DisplayFail(...)`.
bool DisplayFail(DisplayErrorKind kind, const char* text);
// No memory for a width x height window image.
bool DisplayFailNoImageMemory(int width, int height);
// Runs `call` with standard error caught, and returns what was written there as one line: what
// display libraries print while connecting goes into pavo's one line instead.
std::string CatchStandardError(const std::function<void()>& call);
