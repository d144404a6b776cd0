// x_session.h - end-to-end plumbing: child processes, a private Xvfb server, and reading what
// it shows (windows, screenshots, the pointer image).
//
// Error convention: functions that set something up return false (or -1) and the caller turns
// that into a test failure; nothing here asserts on its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <X11/Xlib.h>

// --- Child processes -----------------------------------------------------------------------

struct Child {
    pid_t pid = -1;
    std::string errorsPath;  // where its stderr goes
};

// Starts argv[0] (searched on PATH) with `extraEnv` ("NAME=value") added to the environment
// and `unsetEnv` names removed; its stdout goes to /dev/null and its stderr to a fresh file.
Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const std::vector<std::string>& unsetEnv = {});

// Waits up to `timeout` for the child to end. Returns its exit status, 128 + signal if a signal
// killed it, or -1 if it is still running.
int WaitForExit(Child& child, std::chrono::milliseconds timeout);

// Kills the child if it still runs and reaps it.
void Stop(Child& child);

std::string ReadErrors(const Child& child);

// A file's whole content; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Runs argv to completion with `extraEnv` added and returns what it wrote on stdout; empty when
// it failed.
std::string RunForOutput(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv);

// Runs a command to completion (for xdotool); returns its exit status.
int RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv);

// The processes below `ancestor` in the process tree whose name (their program file's, as
// /proc/PID/comm has it) is `name`. Tests look for what they started here, never machine-wide:
// other runs and the user's own programs share the machine.
std::vector<pid_t> DescendantsNamed(pid_t ancestor, const std::string& name);

// The same for the processes whose command line (its words joined by blanks) holds `part`: for
// Wine's, whose name is the loader's but whose command line is the Windows program's.
std::vector<pid_t> DescendantsRunning(pid_t ancestor, const std::string& part);

// Makes this process the one that orphans among its descendants are handed to, so that what a
// daemon it started leaves behind is still found by DescendantsNamed(getpid(), ...).
void AdoptOrphans();

// --- The X server -------------------------------------------------------------------------

struct XServer {
    Child process;
    std::string display;  // ":N"
    Display* connection = nullptr;
    int width = 0;
    int height = 0;
    int depth = 24;
};

// Starts Xvfb with one screen of the given size and depth on a free display number and connects.
bool StartXServer(XServer& server, int width, int height, int depth = 24);

// A monitor of Xorg's dummy driver: its place and size in X's coordinates, and whether it is the
// primary.
struct MonitorPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool primary = false;
};
// Starts Xorg with the dummy driver (as root only), its outputs DUMMY0, DUMMY1, ... placed as
// given and the root window one colour that is not black; false where that cannot be.
bool StartDummyXServer(XServer& server, const std::vector<MonitorPlace>& monitors);
// Places the outputs anew in one step (the first N as given, the rest off); the screen becomes
// their bounding box, from (0, 0).
bool PlaceMonitors(XServer& server, const std::vector<MonitorPlace>& monitors);
void StopXServer(XServer& server);

// The top-level window whose WM_CLASS class is `className`, waiting up to `timeout` for it to be
// mapped; 0 if none appears.
Window WaitForWindow(XServer& server, const char* className, std::chrono::milliseconds timeout);

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

WindowGeometry GetGeometry(XServer& server, Window window);

// The whole screen in the frame buffer's layout: 24-bit blue-green-red, rows bottom-up, padded
// to four bytes, so it compares byte for byte with a rendered frame. On a screen with fewer bits
// a channel, each channel's bits are the top bits of its byte and the rest are zero.
std::vector<uint8_t> Screenshot(XServer& server);

// The bits of each byte of a pixel (blue, green, red) that the screen keeps.
struct ChannelMasks {
    uint8_t blue = 0xFF;
    uint8_t green = 0xFF;
    uint8_t red = 0xFF;
};
ChannelMasks ScreenChannelMasks(XServer& server);

// True when the pointer, moved to (x, y), shows no pixel at all.
bool PointerInvisibleAt(XServer& server, int x, int y);

// True when the pointer, where it is, shows no pixel at all.
bool PointerInvisible(XServer& server);

// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
void SendWindowManagerClose(XServer& server, Window window);
