// run_command.h - what the program was started to do, read from its command line.
//
// With no argument pavo is the standalone animation. As a Windows screensaver (the same program
// named pavo.scr) the system starts it with one of these, which Linux's screensaver protocols
// are mapped onto by the layer's entry point:
//   /s          run as the screensaver, full screen
//   /p HWND     the preview, as a child window covering HWND's client area
//   /c, /c:HWND the settings (pavo has none: a message box owned by HWND), and so is a .scr
//               started with no argument
//   /a HWND     change the password (pre-NT systems): nothing to do
// A switch starts with / or -, in either case; the handle, an unsigned decimal number, follows
// after a space or a colon.
//
// Error convention: a command line that is none of these parses as kInvalid, with the argument
// kept for the message; nothing is printed here.
#pragma once

#include <cstdint>
#include <string>

enum class RunMode { kStandalone, kScreensaver, kPreview, kSettings, kPassword, kInvalid };

struct RunCommand {
    RunMode mode = RunMode::kStandalone;
    uintptr_t window = 0;  // the handle given with /p, /c or /a; 0 when none was
    std::string argument;  // for kInvalid: what was not understood
};

// `commandLine` is the program's arguments without its name, as WinMain gets them.
// `startedAsScreensaver`: the program file's name ends in .scr, so no argument means settings.
RunCommand ParseRunCommand(const char* commandLine, bool startedAsScreensaver);

// The one line that says which arguments there are, for messages.
extern const char kRunCommandUsage[];
