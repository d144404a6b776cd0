// x_session.cpp - see x_session.h.
#include "tests/e2e/x_session.h"
#include "tests/support/pixels.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

// Starts helper programs as child processes and drives a private X server through them. Spawn and
// RunForOutput launch programs, WaitForExit and Stop reap what Spawn started, and RunCommand
// combines the two for short commands. The two server starters read the display number from a
// pipe, open a connection and keep both in XServer, which the window, screenshot and pointer
// functions then use. They must therefore run after a successful start and before StopXServer.
// PlaceMonitors changes the layout and the screen size that Screenshot relies on.
extern char** environ;

namespace {

// Inherited entries are filtered first and `extra` is appended afterwards, so each name in `extra`
// has its new value alone: with "DISPLAY=:5" in `extra`, an inherited "DISPLAY=:0" is dropped. A
// name in both lists is still passed, with the value from `extra`.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra,
                                           const std::vector<std::string>& unset) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Names are compared whole, so unsetting "DISPLAY" leaves "WAYLAND_DISPLAY" alone. An
        // entry without '=' counts as all name.
        const std::string name = text.substr(0, text.find('='));
        bool drop = false;
        for (const std::string& u : unset) drop = drop || u == name;
        for (const std::string& e : extra) drop = drop || e.substr(0, e.find('=')) == name;
        if (!drop) env.push_back(text);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Builds the null-terminated array that exec-style calls expect. The pointers lead into `strings`,
// which must outlive them and stay unmodified while they are in use.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Together with the process id this gives each Spawn call its own error file, within one run and
// between test programs running at the same time.
int errorFileCounter = 0;

}  // namespace

Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const std::vector<std::string>& unsetEnv) {
    Child child;
    child.errorsPath = "/tmp/pavo-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++errorFileCounter) + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, child.errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Copies, because posix_spawnp takes pointers to non-const characters; both vectors have to
    // live until the call returns.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = MergedEnvironment(extraEnv, unsetEnv);
    std::vector<char*> argPointers = Pointers(args);
    std::vector<char*> envPointers = Pointers(env);
    if (posix_spawnp(&child.pid, args[0].c_str(), &actions, nullptr, argPointers.data(), envPointers.data()) != 0) {
        // The contents of pid are unspecified after a failed spawn. With -1, WaitForExit and Stop
        // return at once instead of acting on some other process.
        child.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Reads the child's stdout through a pipe until the end of the file, then checks how it ended.
// There is no time limit, so this suits programs that finish by themselves. Stderr is not
// redirected and goes where this process's own does.
std::string RunForOutput(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The order matters: the write end is duplicated onto stdout before both original descriptors
    // are closed in the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> env = MergedEnvironment(extraEnv, {});
    std::vector<std::string> args = argv;
    std::vector<char*> argPointers, envPointers;
    for (std::string& a : args) argPointers.push_back(a.data());
    for (std::string& e : env) envPointers.push_back(e.data());
    argPointers.push_back(nullptr);
    envPointers.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process holds a write end open, the read loop below would never see the end of
    // the file.
    close(fds[1]);
    std::string out;
    if (spawned == 0) {
        char buffer[1 << 16];
        ssize_t n = 0;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        // Output from a program that failed or was killed is dropped, so a caller can't take a
        // partial result for a whole one.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
    }
    close(fds[0]);
    return out;
}

// Polls with WNOHANG every 5 ms. The child is checked before the deadline, so a zero timeout still
// reaps one that has already ended. A child that was never started, or was reaped earlier, also
// gives -1.
int WaitForExit(Child& child, std::chrono::milliseconds timeout) {
    if (child.pid <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid) {
            // Once reaped, the id may be given to a new process; forgetting it keeps a later Stop
            // from killing that one.
            child.pid = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // As shells report it: a child ended by SIGKILL (9) gives 137.
            return 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Stop(Child& child) {
    if (child.pid <= 0) return;
    kill(child.pid, SIGKILL);
    WaitForExit(child, std::chrono::seconds(5));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string ReadErrors(const Child& child) { return ReadFile(child.errorsPath); }

namespace {

// The live processes below `ancestor` for which `wanted(pid, name)` holds.
template <class WantedFn>
std::vector<pid_t> Descendants(pid_t ancestor, WantedFn wanted) {
    // One pass over /proc records each live process's parent and name; the ancestry is then worked
    // out from these maps, without reading /proc again.
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, std::string> names;
    std::error_code error;
    // With the error code, a /proc that can't be opened yields an empty result rather than an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string leaf = entry.path().filename().string();
        if (leaf.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "PID (NAME) STATE PPID ...": the name may hold blanks and parentheses of its own.
        const size_t open = line.find('('), close = line.rfind(')');
        // In "7 (sh) S 1 ..." the closing parenthesis is at index 5, the state at 7 and the
        // parent's id at 9, hence the offsets 2 and 4. A process that ended after it was listed
        // leaves an empty line and is skipped here.
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) continue;
        const pid_t pid = static_cast<pid_t>(std::atol(leaf.c_str()));
        if (line[close + 2] == 'Z') continue;  // ended, waiting to be reaped
        parents[pid] = static_cast<pid_t>(std::atol(line.c_str() + close + 4));
        names[pid] = line.substr(open + 1, close - open - 1);
    }
    std::vector<pid_t> found;
    for (const auto& [pid, processName] : names) {
        if (pid == ancestor || !wanted(pid, processName)) continue;
        // Climbs from parent to parent until it meets the ancestor, reaches process 1, or comes to
        // a parent that isn't in the maps, which counts as 0 and ends the climb.
        for (pid_t up = parents[pid]; up > 1; up = parents.count(up) != 0 ? parents[up] : 0) {
            if (up == ancestor) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

}  // namespace

// The kernel cuts this name to 15 characters, so a longer `name` matches nothing.
std::vector<pid_t> DescendantsNamed(pid_t ancestor, const std::string& name) {
    return Descendants(ancestor, [&](pid_t, const std::string& processName) { return processName == name; });
}

std::vector<pid_t> DescendantsRunning(pid_t ancestor, const std::string& part) {
    return Descendants(ancestor, [&](pid_t pid, const std::string&) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(in)), {});
        // The kernel separates the arguments with zero bytes; as blanks, they let `part` span
        // several words.
        for (char& c : line) c = c == '\0' ? ' ' : c;
        return line.find(part) != std::string::npos;
    });
}

// Without this an orphan could be handed to process 1, where the climb in Descendants stops, and
// would no longer be found below this process.
void AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

// A result of -1 covers both a command that could not be started and one still running after 30
// seconds.
int RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    Child child = Spawn(argv, extraEnv);
    const int status = WaitForExit(child, std::chrono::seconds(30));
    std::remove(child.errorsPath.c_str());
    return status;
}

namespace {

// The display number an X server started with -displayfd writes to the pipe once it accepts
// clients; "" when it ended first. Closes both ends.
std::string ReadDisplayNumber(const int ready[2]) {
    // Must come first: with this copy of the write end open, a server that dies before writing
    // would leave the read below waiting forever.
    close(ready[1]);
    char number[16] = {};
    size_t got = 0;
    // The number may arrive in pieces, so reading goes on to the newline. The last byte of the
    // zeroed buffer is never filled, which keeps it a terminated string for strchr and atoi.
    while (got < sizeof number - 1) {
        const ssize_t n = read(ready[0], number + got, sizeof number - 1 - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        if (std::strchr(number, '\n') != nullptr) break;
    }
    close(ready[0]);
    return got == 0 ? std::string() : std::to_string(std::atoi(number));
}

}  // namespace

bool StartXServer(XServer& server, int width, int height, int depth) {
    // A plain pipe has no close-on-exec flag, so the server inherits the write end under the same
    // descriptor number that its command line names.
    int ready[2];
    if (pipe(ready) != 0) return false;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    // -displayfd makes Xvfb pick a free display and write its number once it accepts clients.
    server.process = Spawn(
        {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {});
    const std::string number = ReadDisplayNumber(ready);
    if (number.empty()) {
        Stop(server.process);
        return false;
    }
    server.display = std::string(":").append(number);
    server.connection = XOpenDisplay(server.display.c_str());
    server.width = width;
    server.height = height;
    server.depth = depth;
    return server.connection != nullptr;
}

bool StartDummyXServer(XServer& server, const std::vector<MonitorPlace>& monitors) {
    // Checked up front, so that a machine without root rights or the driver gets false before
    // anything is created or started.
    if (geteuid() != 0 || access("/usr/lib/xorg/modules/drivers/dummy_drv.so", F_OK) != 0) return false;
    char dirTemplate[] = "/tmp/pavo-xorg-XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) return false;
    const std::string dir = dirTemplate;
    {
        std::ofstream config(dir + "/xorg.conf");
        // The virtual size is the limit for later layouts: the bounding box passed to
        // PlaceMonitors has to fit in 4096x2400. The block around this stream closes it, so the
        // file is complete before Xorg reads it.
        config << "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 256000\nEndSection\n"
               << "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  DefaultDepth 24\n"
               << "  SubSection \"Display\"\n    Depth 24\n    Virtual 4096 2400\n  EndSubSection\nEndSection\n";
    }
    int ready[2];
    if (pipe(ready) != 0) return false;
    // On the console it was started from: no switch to a virtual terminal of its own.
    server.process = Spawn({"Xorg", "-displayfd", std::to_string(ready[1]), "-config", dir + "/xorg.conf", "-noreset",
                            "-nolisten", "tcp", "-sharevts", "-novtswitch", "-logfile", dir + "/log"},
                           {});
    const std::string number = ReadDisplayNumber(ready);
    // The server has read its configuration by the time it reports a display, and it keeps writing
    // to its open log file after the name is gone.
    RunCommand({"rm", "-rf", dir}, {});
    if (number.empty()) {
        Stop(server.process);
        return false;
    }
    server.display = std::string(":").append(number);
    server.connection = XOpenDisplay(server.display.c_str());
    if (server.connection == nullptr || !PlaceMonitors(server, monitors)) return false;
    return RunCommand({"xsetroot", "-solid", "#3366cc"}, {"DISPLAY=" + server.display}) == 0;
}

bool PlaceMonitors(XServer& server, const std::vector<MonitorPlace>& monitors) {
    const std::vector<std::string> env = {"DISPLAY=" + server.display};
    // All outputs go into one xrandr command, so clients aren't shown a half-changed layout. Modes
    // are created beforehand, because that command can only refer to existing ones.
    std::vector<std::string> place = {"xrandr"};
    int width = 0, height = 0;
    for (size_t i = 0; i < 16; ++i) {
        const std::string output = "DUMMY" + std::to_string(i);
        if (i >= monitors.size()) {
            place.insert(place.end(), {"--output", output, "--off"});
            continue;
        }
        const MonitorPlace& m = monitors[i];
        const std::string mode = "pavo" + std::to_string(m.width) + "x" + std::to_string(m.height);
        const auto n = [](int v) { return std::to_string(v); };
        // The mode may be there already, from an earlier layout.
        RunCommand({"xrandr", "--newmode", mode, "60", n(m.width), n(m.width + 48), n(m.width + 80), n(m.width + 160),
                    n(m.height), n(m.height + 3), n(m.height + 8), n(m.height + 30)},
                   env);
        RunCommand({"xrandr", "--addmode", output, mode}, env);
        place.insert(place.end(), {"--output", output, "--mode", mode, "--pos", n(m.x) + "x" + n(m.y)});
        if (m.primary) place.push_back("--primary");
        // Monitors of 1920x1080 at (0, 0) and 1280x1024 at (1920, 0) give a screen of 3200x1080.
        width = std::max(width, m.x + m.width);
        height = std::max(height, m.y + m.height);
    }
    if (RunCommand(place, env) != 0) return false;
    // A full query makes the server look at its outputs again: a client that asks only for the
    // current state (Wine does) sees the new layout from then on, not the one before it.
    if (RunCommand({"xrandr", "--query"}, env) != 0) return false;
    // Set only after xrandr succeeded, because Screenshot asks for a rectangle of this size and X
    // rejects one that reaches beyond the screen.
    server.width = width;
    server.height = height;
    XSync(server.connection, False);
    return true;
}

// Also works after a failed start, since a null connection and a process id of -1 are both
// skipped.
void StopXServer(XServer& server) {
    // Closed while the server still runs: Xlib's default reaction to a lost connection is to end
    // the calling program.
    if (server.connection != nullptr) XCloseDisplay(server.connection);
    server.connection = nullptr;
    if (server.process.pid > 0) {
        // SIGTERM lets the server remove its lock file and socket; SIGKILL follows if it hasn't
        // ended within 5 seconds.
        kill(server.process.pid, SIGTERM);
        if (WaitForExit(server.process, std::chrono::seconds(5)) < 0) Stop(server.process);
    }
    std::remove(server.process.errorsPath.c_str());
}

// Polls the root's direct children every 10 ms, so a window that a window manager has put inside a
// frame is not found.
Window WaitForWindow(XServer& server, const char* className, std::chrono::milliseconds timeout) {
    Display* d = server.connection;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        long foundArea = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            // The largest mapped window of the class: a program may own small helper windows too
            // (Wine makes a 1x1 one for input methods).
            for (unsigned int i = 0; i < count; ++i) {
                XClassHint hint = {};
                if (!XGetClassHint(d, children[i], &hint)) continue;
                XWindowAttributes attributes;
                if (hint.res_class != nullptr && std::strcmp(hint.res_class, className) == 0 &&
                    XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable &&
                    long(attributes.width) * attributes.height > foundArea) {
                    found = children[i];
                    foundArea = long(attributes.width) * attributes.height;
                }
                if (hint.res_name) XFree(hint.res_name);
                if (hint.res_class) XFree(hint.res_class);
            }
            if (children) XFree(children);
        }
        // An area of 1 is a lone helper window, so the wait goes on for the real one.
        if (found != 0 && foundArea > 1) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

WindowGeometry GetGeometry(XServer& server, Window window) {
    XWindowAttributes attributes;
    WindowGeometry geometry;
    if (XGetWindowAttributes(server.connection, window, &attributes)) {
        Window child = 0;
        // The attributes give a position relative to the parent; translating the window's own (0,
        // 0) gives it relative to the root. If the attributes can't be read, the geometry stays
        // all zero.
        XTranslateCoordinates(server.connection, window, DefaultRootWindow(server.connection), 0, 0, &geometry.x,
                              &geometry.y, &child);
        geometry.width = attributes.width;
        geometry.height = attributes.height;
    }
    return geometry;
}

std::vector<uint8_t> Screenshot(XServer& server) {
    Display* d = server.connection;
    const int w = server.width, h = server.height;
    // The image doesn't include the pointer, which is why PointerInvisible asks XFixes for it.
    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    const size_t rowLength = DibRowLength(w);
    std::vector<uint8_t> pixels(rowLength * static_cast<size_t>(h), 0);
    // Each channel taken from where the visual keeps it, to the top bits of a byte.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        if (mask == 0) return uint8_t(0);
        const int shift = __builtin_ctzl(mask);
        const int bits = __builtin_popcountl(mask);
        const unsigned long value = (pixel & mask) >> shift;
        return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
    };
    for (int y = 0; y < h; ++y) {
        // Row 0 of the screen goes to the last row of the buffer; the padding keeps the zeros it
        // was created with.
        uint8_t* out = &pixels[rowLength * static_cast<size_t>(h - 1 - y)];
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            out[3 * x] = channel(p, image->blue_mask);
            out[3 * x + 1] = channel(p, image->green_mask);
            out[3 * x + 2] = channel(p, image->red_mask);
        }
    }
    XDestroyImage(image);
    return pixels;
}

ChannelMasks ScreenChannelMasks(XServer& server) {
    const Visual* visual = DefaultVisual(server.connection, DefaultScreen(server.connection));
    // Matches the conversion in Screenshot: 5 bits give 0xF8 and 6 bits give 0xFC after the cast
    // to a byte.
    const auto top = [](unsigned long mask) {
        const int bits = __builtin_popcountl(mask);
        return static_cast<uint8_t>(bits >= 8 ? 0xFF : 0xFF << (8 - bits));
    };
    return ChannelMasks{top(visual->blue_mask), top(visual->green_mask), top(visual->red_mask)};
}

bool PointerInvisibleAt(XServer& server, int x, int y) {
    Display* d = server.connection;
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XSync(d, False);
    // The sync shows only that the server has moved the pointer; the program under it needs time
    // to react and set its cursor.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return PointerInvisible(server);
}

bool PointerInvisible(XServer& server) {
    XFixesCursorImage* cursor = XFixesGetCursorImage(server.connection);
    // An unreadable cursor is no proof of invisibility, so it counts as visible.
    if (cursor == nullptr) return false;
    bool invisible = true;
    for (int i = 0; i < cursor->width * cursor->height; ++i) {
        // Each pixel is 32-bit ARGB, so the shift leaves the alpha value.
        if ((cursor->pixels[i] >> 24) != 0) invisible = false;  // any non-transparent pixel
    }
    XFree(cursor);
    return invisible;
}

void SendWindowManagerClose(XServer& server, Window window) {
    Display* d = server.connection;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. This is only a request, and the function returns without waiting for the window to
    // close.
    XSendEvent(d, window, False, NoEventMask, &event);
    XFlush(d);
}
