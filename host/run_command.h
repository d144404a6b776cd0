// run_command.h - what the program was started to do, read from its command line: the one
// argument reader of every platform and mode.
//
// With no argument pavo is the standalone animation. As a Windows screensaver (the same program
// named pavo.scr) the system starts it with one of these:
//   /s          run as the screensaver, full screen
//   /p HWND     draw in that window (the settings dialog's preview), as a child covering it
//   /c, /c:HWND the settings dialog, owned by HWND (on Linux a message saying where the one
//               setting is), and so is a .scr started with no argument
//   /a HWND     change the password (pre-NT systems): nothing to do
// A switch starts with / or -, in either case; the handle, an unsigned decimal number, follows
// after a space or a colon.
//
// The Linux build also takes what Linux's screensavers and idle daemons send, each option with
// one dash or two (XScreenSaver writes -root, its settings add --window-id):
//   --saver            the screensaver, as /s (for swayidle, xss-lock, xautolock)
//   --root             XScreenSaver's hack: in the window XSCREENSAVER_WINDOW names, else in
//                      the root window
//   --window-id ID     in the X window ID, decimal or hex as 0x...; with --root, ID wins
//   --wallpaper        a live wallpaper: one animation below every window on each monitor,
//                      each its own process (PAVO_WALLPAPER_MONITOR names its monitor)
//   --delay USEC       with the four above: the time between frames, in microseconds as
//                      XScreenSaver gives it (0 to 1000000), rounded to whole milliseconds
//   --add-to-xscreensaver, --help, --version
// An option given again counts once, with its last value (as X programs take theirs); options of
// two different modes are refused together.
//
// Error convention: a command line that means nothing to pavo reads as kInvalid, with `error`
// one line that names the argument as it was typed (control characters escaped); nothing is
// printed here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class RunMode {
    kStandalone,
    kScreensaver,
    kGivenWindow,  // drawing in a window the program was given: the preview (/p), --root, --window-id
    kWallpaper,    // below every window: the monitors' animations, or (monitorName) one of them
    kSettings,
    kPassword,
    kHelp,
    kAddToXScreenSaver,
    kVersion,
    kInvalid,
};

struct RunCommand {
    RunMode mode = RunMode::kStandalone;
    uintptr_t window = 0;          // the handle given with /p, /c, /a or --window-id; 0 when none was
    bool desktopWindow = false;    // --root with no window named: the desktop's own window
    std::string windowName;        // the window as it was written, for messages
    int32_t frameIntervalMs = -1;  // --delay, in milliseconds; -1 when not given
    std::string monitorName;       // kWallpaper: the one monitor this process draws on; "": all
    std::string error;             // for kInvalid: what is wrong, naming the argument as typed
};

// What the reader needs besides the arguments.
struct CommandContext {
    bool startedAsScreensaver = false;         // the program file's name ends in .scr
    bool linuxOptions = false;                 // the options of Linux's screensavers are taken
    const char* xscreensaverWindow = nullptr;  // XSCREENSAVER_WINDOW, or null when unset
    const char* wallpaperMonitor = nullptr;    // PAVO_WALLPAPER_MONITOR, or null when unset
};

// Splits a command line as Windows does for a program's arguments: words between blanks, double
// quotes group, a backslash escapes a quote.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// Joins arguments into one command line that SplitCommandLine gives back unchanged.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

RunCommand ReadRunCommand(const std::vector<std::string>& arguments, const CommandContext& context);

// The help text (--help) for the options `linuxOptions` says are taken.
const char* RunCommandHelp(bool linuxOptions);

// The whole message for a refused command: its error and where to read what is taken.
std::string RefusalMessage(const RunCommand& command, bool linuxOptions);
