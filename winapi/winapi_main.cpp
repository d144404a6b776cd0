// winapi_main.cpp - the process entry point on Linux: reads the arguments Linux's screensavers
// pass, hands control to the program's WinMain as the Windows loader would, and releases SDL
// afterwards.
//
// XScreenSaver starts a hack with --root and names the window to draw in (one per monitor) in
// XSCREENSAVER_WINDOW, in hex (0x...) or decimal, or means the root window when it is unset; a
// hack run on its own takes --window-id N. Both become the Windows screensaver's preview
// command, "/p N", so the host has one path for drawing in a window it was given. The Windows
// switches themselves (/s, /p N, /c, /a) pass through as they are.
#include "winapi/winapi_sdl.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kHelp[] =
    "usage: pavo                  the animation, full screen (Esc ends it)\n"
    "       pavo --root           as an XScreenSaver hack: in the window XSCREENSAVER_WINDOW\n"
    "                             names, or in the root window when it is unset\n"
    "       pavo --window-id N    in the X window N (decimal, or hex as 0x...)\n"
    "       pavo --help           this text\n"
    "\n"
    "Keys of the full-screen run: Pause stops and resumes, Page Up and Page Down make it faster\n"
    "and slower, Esc ends it. In a given window pavo reads no keys; SIGTERM, SIGINT or the\n"
    "window's end end it.\n";

int Refuse(const std::string& message) {
    std::fprintf(stderr, "pavo: %s (see pavo --help)\n", message.c_str());
    return 2;
}

// A window id as XScreenSaver writes it: hex with 0x, or decimal. False for anything else.
bool ParseWindowId(const char* text, unsigned long& id) {
    if (text == nullptr || *text == '\0') return false;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char* end = nullptr;
    errno = 0;
    id = std::strtoul(hex ? text + 2 : text, &end, hex ? 16 : 10);
    return errno == 0 && end != nullptr && *end == '\0' && end != (hex ? text + 2 : text) && id != 0 &&
           text[0] != '-' && text[0] != '+';
}

// The root window of the display, or 0 when there is no display.
unsigned long DisplayRootWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    const unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    std::string commandLine;  // what WinMain gets: the arguments, without the program's name
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        if (std::fputs(kHelp, stdout) < 0 || std::fflush(stdout) != 0) return 2;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--root") == 0) {
        unsigned long id = 0;
        const char* named = std::getenv("XSCREENSAVER_WINDOW");
        if (named != nullptr && *named != '\0') {
            if (!ParseWindowId(named, id)) return Refuse("XSCREENSAVER_WINDOW is not a window id: '" + std::string(named) + "'");
        } else {
            id = DisplayRootWindow();
            if (id == 0) {
                std::fprintf(stderr, "pavo: no display to draw on (is DISPLAY set?)\n");
                return 1;
            }
        }
        commandLine = "/p " + std::to_string(id);
    } else if (argc == 3 && std::strcmp(argv[1], "--window-id") == 0) {
        unsigned long id = 0;
        if (!ParseWindowId(argv[2], id)) return Refuse("--window-id wants a window id, got '" + std::string(argv[2]) + "'");
        commandLine = "/p " + std::to_string(id);
    } else if (argc >= 2 && argv[1][0] == '-' && argv[1][1] == '-') {
        return Refuse("unknown argument '" + std::string(argv[1]) + "'");
    } else {
        for (int i = 1; i < argc; ++i) {
            if (i > 1) commandLine += ' ';
            commandLine += argv[i];
        }
    }
    WinapiInstallSignalHandlers();
    const int status = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
    WinapiShutdown();
    return status;
}
