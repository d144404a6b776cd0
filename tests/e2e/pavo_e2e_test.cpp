// The real pavo program in a private Xvfb server: what it shows, its keys and how it ends.
//
// Screenshots are compared over the whole screen, byte for byte, with frames composed here by
// the same core; the number of the matching frame tells how far the animation has run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/e2e/program_fixture.h"
#include "tests/support/pixels.h"

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kQuietSdl = {"DBUS_SESSION_BUS_ADDRESS=disabled:"};

class PavoProgram : public ProgramFixture {
protected:
    ProgramLaunch Launch() const override {
        return ProgramLaunch{{PAVO_PATH}, kQuietSdl, {"SDL_VIDEODRIVER"}, "PavoClass"};
    }
};

class PavoOnScreen : public PavoProgram, public testing::WithParamInterface<ScreenCase> {};

TEST_P(PavoOnScreen, CoversTheScreenShowsExactFramesAndHidesThePointer) {
    const ScreenCase size = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAt(size.width, size.height));
    ExpectWindowCoversTheScreen(size.width, size.height);

    std::this_thread::sleep_for(300ms);
    const int first = FrameNow();
    EXPECT_GT(first, 1) << "the animation should have moved on from its first frame";
    std::this_thread::sleep_for(200ms);
    EXPECT_GT(FrameNow(), first);

    EXPECT_TRUE(PointerInvisibleAt(server, size.width / 2, size.height / 2));
    Keys({"Escape"});
    EXPECT_EQ(ExitStatusWithin(1s), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PavoOnScreen,
                         testing::Values(ScreenCase{1024, 768}, ScreenCase{1920, 1080},
                                         ScreenCase{1366, 768}),  // 1366: rows need padding
                         ScreenCaseName);

TEST_F(PavoProgram, PauseFreezesPageDownSlowsPageUpStopsAtTheMinimum) {
    ASSERT_NO_FATAL_FAILURE(StartAt(1024, 768));
    const auto [startRate, slowRate] = ExpectRatesFollowTheKeys(200ms, 2500ms, 35.0, 60.0, 0.35, 0.65);

    Keys(std::vector<std::string>(60, "Prior"));  // far past 0: stays at 0, raised to 10 ms
    std::this_thread::sleep_for(200ms);
    const double fastRate = FrameRate(2s);
    EXPECT_GT(fastRate, startRate * 1.2) << "at the minimum interval frames come faster";
    EXPECT_EQ(ExitStatusWithin(0ms), -1) << "still running";
    std::printf("frame rates: %.1f/s at start, %.1f/s after 20 Page Down, %.1f/s at the minimum\n", startRate, slowRate,
                fastRate);

    Keys({"Escape"});
    EXPECT_EQ(ExitStatusWithin(1s), 0);
}

// Each way of closing ends pavo with status 0 and nothing on stderr: Esc (while paused, after
// keys that do nothing), the window manager's close, and another client destroying the window
// (xdotool windowclose), which is the end of its window as a close is, not Xlib's report of the
// requests that then fail.
TEST_F(PavoProgram, EachWayOfClosingEndsWithStatus0) {
    enum class Way { kEscapeWhilePaused, kWindowManagerClose, kWindowDestroyed };
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"Esc while paused", Way::kEscapeWhilePaused},
        {"the window manager's close", Way::kWindowManagerClose},
        {"another client destroys the window", Way::kWindowDestroyed},
    };
    for (const auto& c : ways) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StartAt(800, 600));
        switch (c.way) {
            case Way::kEscapeWhilePaused:
                Keys({"Pause", "a", "F1", "alt+x", "Escape"});
                break;
            case Way::kWindowManagerClose:
                SendWindowManagerClose(server, window);
                break;
            case Way::kWindowDestroyed:
                std::this_thread::sleep_for(300ms);
                ASSERT_EQ(RunCommand({"xdotool", "windowclose", std::to_string(window)}, {"DISPLAY=" + server.display}),
                          0);
                break;
        }
        EXPECT_EQ(ExitStatusWithin(3s), 0);
        EXPECT_EQ(ReadErrors(program), "");
        TearDown();
    }
}

// The screen changes resolution (RandR, 1024x768 to 800x600) while pavo runs: its window and
// frame buffer follow, and the new screen shows exact frames of the new size, the figure
// centred and the mark in place.
TEST_F(PavoProgram, FollowsTheScreenWhenItsResolutionChanges) {
    ASSERT_NO_FATAL_FAILURE(StartAt(1024, 768));
    std::this_thread::sleep_for(300ms);
    EXPECT_NE(FrameNow(), 0);
    const std::vector<std::string> display = {"DISPLAY=" + server.display};
    ASSERT_EQ(RunCommand({"xrandr", "--newmode", "800x600_pavo", "40", "800", "840", "968", "1056", "600", "601", "605",
                          "628"},
                         display),
              0);
    ASSERT_EQ(RunCommand({"xrandr", "--addmode", "screen", "800x600_pavo"}, display), 0);
    ASSERT_EQ(RunCommand({"xrandr", "--output", "screen", "--mode", "800x600_pavo"}, display), 0);
    server.width = 800;
    server.height = 600;
    WindowGeometry geometry;
    for (int tries = 0; tries < 50 && geometry.width != 800; ++tries) {
        std::this_thread::sleep_for(100ms);
        window = WaitForWindow(server, "PavoClass", 1s);
        if (window != 0) geometry = GetGeometry(server, window);
    }
    EXPECT_EQ(geometry.width, 800);
    EXPECT_EQ(geometry.height, 600);
    matcher = std::make_unique<FrameMatcher>(800, 600, ScreenChannelMasks(server));
    std::this_thread::sleep_for(300ms);
    EXPECT_NE(FrameNow(), 0) << "no exact 800x600 frame on the changed screen";
    Keys({"Escape"});
    EXPECT_EQ(ExitStatusWithin(2s), 0);
    EXPECT_EQ(ReadErrors(program), "");
}

TEST_F(PavoProgram, AltF4EndsWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(StartAt(800, 600));
    Keys({"alt+F4"});
    EXPECT_EQ(ExitStatusWithin(1s), 0);
}

TEST_F(PavoProgram, TerminationSignalsEndWithStatus0) {
    for (int signal : {SIGTERM, SIGINT}) {
        ASSERT_NO_FATAL_FAILURE(StartAt(800, 600));
        kill(program.pid, signal);
        EXPECT_EQ(ExitStatusWithin(1s), 0) << "signal " << signal;
        TearDown();
    }
}

// The X server dies under the program, while it sleeps paused and while it animates: it must end
// at once with one line and status 1, not hang or spin.
TEST_F(PavoProgram, DisplayGoingAwayEndsWithStatus1AndOneLine) {
    for (bool paused : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(StartAt(800, 600));
        if (paused) Keys({"Pause"});
        std::this_thread::sleep_for(300ms);
        XCloseDisplay(server.connection);  // ours first, or Xlib would end this test instead
        server.connection = nullptr;
        kill(server.process.pid, SIGKILL);
        EXPECT_EQ(ExitStatusWithin(1s), 1) << (paused ? "paused" : "animating");
        const std::string errors = ReadErrors(program);
        EXPECT_EQ(errors, "pavo: lost the connection to the display\n");
        TearDown();
    }
}

// A frame buffer that cannot be allocated (a screen of 8192x8192 needs 192 MiB) ends the
// program before any window, with one line and status 1. The allocation is made to fail by an
// address-space limit of 160 MiB, or, under AddressSanitizer (which needs far more address space
// than that), by its own limit on the size of one allocation.
TEST_F(PavoProgram, FrameBufferAllocationFailureEndsWithStatus1AndOneLine) {
    ASSERT_TRUE(StartXServer(server, 8192, 8192));
    std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY=" + server.display};
#if defined(__SANITIZE_ADDRESS__)
    env.push_back("ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=160");
    program = Spawn({PAVO_PATH}, env, {"SDL_VIDEODRIVER"});
#else
    program = Spawn({"prlimit", "--as=167772160", PAVO_PATH}, env, {"SDL_VIDEODRIVER"});
#endif
    EXPECT_EQ(ExitStatusWithin(10s), 1);
    std::string errors = ReadErrors(program);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer announces the refused allocation on a line of its own; no report may follow.
    EXPECT_EQ(errors.find("ERROR"), std::string::npos) << errors;
    errors = errors.substr(errors.find("pavo:") == std::string::npos ? 0 : errors.find("pavo:"));
#endif
    EXPECT_EQ(errors, "pavo: cannot allocate the 201326592-byte frame buffer for a 8192x8192 screen\n");
}

// Displays of other depths. At 16 bits a pixel the screen shows exactly the frame, in its own
// precision; a format the copy cannot write (10 bits a channel, or 8 bits a pixel) is a failure
// at start, in one line that names it, rather than a black screen.
struct DepthCase {
    int depth;
    const char* failureNames;  // null: the display is drawn on
};

void PrintTo(const DepthCase& c, std::ostream* out) { *out << "depth " << c.depth; }

class PavoAtDepth : public PavoProgram, public testing::WithParamInterface<DepthCase> {};

TEST_P(PavoAtDepth, DrawsExactFramesOrRefusesInOneLine) {
    const DepthCase c = GetParam();
    if (c.failureNames == nullptr) {
        ASSERT_NO_FATAL_FAILURE(StartAt(640, 480, c.depth));
        std::this_thread::sleep_for(300ms);
        const int first = FrameNow();
        EXPECT_GT(first, 1);
        std::this_thread::sleep_for(200ms);
        EXPECT_GT(FrameNow(), first);
        Keys({"Escape"});
        EXPECT_EQ(ExitStatusWithin(1s), 0);
        return;
    }
    ASSERT_TRUE(StartXServer(server, 640, 480, c.depth));
    program =
        Spawn({PAVO_PATH}, {"DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY=" + server.display}, {"SDL_VIDEODRIVER"});
    EXPECT_EQ(ExitStatusWithin(10s), 1);
    const std::string errors = ReadErrors(program);
    EXPECT_EQ(errors.rfind("pavo: cannot open the full-screen window: ", 0), 0u) << errors;
    EXPECT_NE(errors.find(c.failureNames), std::string::npos) << errors;
    EXPECT_EQ(LineCount(errors), 1) << errors;
}

INSTANTIATE_TEST_SUITE_P(Depths, PavoAtDepth,
                         testing::Values(DepthCase{16, nullptr}, DepthCase{24, nullptr},
                                         DepthCase{30, "depth 30 (10 bits a channel)"}, DepthCase{8, "depth 8"}),
                         [](const testing::TestParamInfo<DepthCase>& param) {
                             return "depth" + std::to_string(param.param.depth);
                         });

// A window image that cannot be allocated (8192x8192 needs 256 MiB beside the 192 MiB frame
// buffer) is a start-up failure too, not a black screen. AddressSanitizer cannot run under the
// address-space limit that makes it fail, and its own allocation limit does not reach the shared
// memory the image is made in first.
TEST_F(PavoProgram, WindowImageAllocationFailureEndsWithStatus1AndOneLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit and AddressSanitizer do not go together";
#endif
    ASSERT_TRUE(StartXServer(server, 8192, 8192));
    program = Spawn({"prlimit", "--as=409600000", PAVO_PATH},
                    {"DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY=" + server.display}, {"SDL_VIDEODRIVER"});
    EXPECT_EQ(ExitStatusWithin(10s), 1);
    EXPECT_EQ(ReadErrors(program),
              "pavo: cannot open the full-screen window: not enough memory for the 8192x8192 window image\n");
}

// No display, or one that cannot be reached: one line naming the display and why, status 1.
// (With no XDG_RUNTIME_DIR the Wayland client library would complain on a line of its own if
// asked to connect.)
TEST(PavoWithoutDisplay, EndsWithStatus1AndOneLineThatNamesTheDisplay) {
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> env;
        const char* line;
    } cases[] = {
        {{}, {}, "no screen to draw on: neither WAYLAND_DISPLAY nor DISPLAY names a display"},
        {{}, {"DISPLAY=:97531"}, "no screen to draw on: cannot connect to the X display ':97531'"},
        {{},
         {"WAYLAND_DISPLAY=wayland-97531"},
         "no screen to draw on: neither WAYLAND_DISPLAY nor DISPLAY names a display"},
        {{},
         {"DISPLAY=:97531", "WAYLAND_DISPLAY=wayland-97531"},
         "no screen to draw on: cannot connect to the X display ':97531'"},
        {{},
         {"WAYLAND_DISPLAY=wayland-97531", "XDG_RUNTIME_DIR=/tmp"},
         "no screen to draw on: cannot connect to the Wayland display 'wayland-97531'"},
        {{},
         {"DISPLAY=:97531", "SDL_VIDEODRIVER=garbage"},
         "no screen to draw on: SDL_VIDEODRIVER names 'garbage', and pavo shows only on 'wayland' or 'x11'"},
        {{},
         {"DISPLAY=:97531", "SDL_VIDEODRIVER=dummy"},
         "no screen to draw on: SDL_VIDEODRIVER names 'dummy', and pavo shows only on 'wayland' or 'x11'"},
        {{"--saver"}, {"DISPLAY=:97531"}, "no screen to draw on: cannot connect to the X display ':97531'"},
        {{"--root"},
         {"DISPLAY=:97531"},
         "cannot find the desktop's window to draw in: cannot open the X display ':97531'"},
        {{"--root"}, {}, "cannot find the desktop's window to draw in: DISPLAY is not set: there is no X display"},
        // Names from the environment reach the terminal escaped, never as a sequence of its own.
        {{},
         {"DISPLAY=\x1b]0;owned\x07:97531"},
         "no screen to draw on: cannot connect to the X display '\\x1b]0;owned\\x07:97531'"},
        {{},
         {"WAYLAND_DISPLAY=\x1b[2Jwayland-97531", "XDG_RUNTIME_DIR=/tmp"},
         "no screen to draw on: cannot connect to the Wayland display '\\x1b[2Jwayland-97531'"},
        // A connection handed over is what libwayland tries, and what the line names.
        {{},
         {"WAYLAND_SOCKET=nosuch", "WAYLAND_DISPLAY=wayland-97531", "XDG_RUNTIME_DIR=/tmp"},
         "no screen to draw on: cannot connect to the Wayland display on WAYLAND_SOCKET=nosuch (it is used before "
         "WAYLAND_DISPLAY)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> argv = {PAVO_PATH};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> env = c.env;
        env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
        Child program = Spawn(argv, env,
                              {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR",
                               "XSCREENSAVER_WINDOW"});
        EXPECT_EQ(WaitForExit(program, 5s), 1);
        EXPECT_EQ(ReadErrors(program), std::string("pavo: ") + c.line + "\n");
        std::remove(program.errorsPath.c_str());
    }
}

// A socket that takes connections and never answers: a display that hangs as pavo connects.
// Nothing accepts them; the listening socket's backlog holds them, which the client cannot tell
// from a server that accepted and said nothing.
int ListenSilently(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// A display that never answers is refused in one line once its time is up, and SIGTERM or
// SIGINT end pavo while it waits, as they end it later: with status 0, or, in a window of
// another program's, killed by the signal as XScreenSaver expects of a hack.
TEST(PavoAtASilentDisplay, GivesUpInOneLineAndEndsOnASignalMeanwhile) {
    const std::string folder = "/tmp/pavo-e2e-silent-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const int wayland = ListenSilently(folder + "/wayland-silent");
    ASSERT_GE(wayland, 0);
    // An X display number of this test's own: the first whose socket is not there.
    mkdir("/tmp/.X11-unix", 01777);
    int number = 40000 + getpid() % 10000;
    while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) ++number;
    const std::string xSocket = "/tmp/.X11-unix/X" + std::to_string(number);
    const std::string xDisplay = ":" + std::to_string(number);
    const int x = ListenSilently(xSocket);
    ASSERT_GE(x, 0);
    const std::vector<std::string> onWayland = {"WAYLAND_DISPLAY=wayland-silent", "XDG_RUNTIME_DIR=" + folder};
    const std::vector<std::string> onX = {"DISPLAY=" + xDisplay};
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> env;
        int signal;  // 0: none, the time runs out
        int status;
        std::string line;
    } cases[] = {
        {{"--saver"}, onWayland, 0, 1, "pavo: the Wayland display 'wayland-silent' did not answer within 5 seconds\n"},
        {{}, onX, 0, 1, "pavo: the X display '" + xDisplay + "' did not answer within 5 seconds\n"},
        {{"--saver"}, onWayland, SIGTERM, 0, ""},
        {{}, onWayland, SIGINT, 0, ""},
        {{"--saver"}, onX, SIGTERM, 0, ""},
        {{"--root"}, onX, SIGTERM, 128 + SIGTERM, ""},
        {{"--window-id", "0x400001"}, onX, SIGINT, 128 + SIGINT, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env[0] + " " + (c.arguments.empty() ? "" : c.arguments[0]) + " signal " +
                     std::to_string(c.signal));
        std::vector<std::string> argv = {PAVO_PATH};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> env = c.env;
        env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
        Child program = Spawn(
            argv, env, {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW"});
        if (c.signal != 0) {
            std::this_thread::sleep_for(500ms);
            EXPECT_EQ(WaitForExit(program, 0ms), -1) << "ended before the signal";
            kill(program.pid, c.signal);
            EXPECT_EQ(WaitForExit(program, 1s), c.status);
        } else {
            EXPECT_EQ(WaitForExit(program, 9s), c.status);
        }
        EXPECT_EQ(ReadErrors(program), c.line);
        Stop(program);
        std::remove(program.errorsPath.c_str());
    }
    close(x);
    close(wayland);
    unlink(xSocket.c_str());
    unlink((folder + "/wayland-silent").c_str());
    rmdir(folder.c_str());
}

TEST(PavoArguments, HelpNamesTheModesAndUnknownArgumentsAreOneLineWithStatus2) {
    const std::string out = "/tmp/pavo-help-" + std::to_string(getpid());
    ASSERT_EQ(std::system((std::string(PAVO_PATH) + " --help > " + out).c_str()), 0);
    std::ifstream in(out);
    const std::string help((std::istreambuf_iterator<char>(in)), {});
    std::remove(out.c_str());
    for (const char* mode : {"--root", "--window-id", "XSCREENSAVER_WINDOW"})
        EXPECT_NE(help.find(mode), std::string::npos) << mode;
    ASSERT_EQ(std::system((std::string(PAVO_PATH) + " --version > " + out).c_str()), 0);
    std::ifstream versionFile(out);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(versionFile)), {}), "pavo " PAVO_VERSION "\n");
    std::remove(out.c_str());
    const struct {
        std::vector<std::string> arguments;
        const char* line;
    } refused[] = {
        {{"--fast"}, "unknown argument '--fast'"},
        {{"/x"}, "unknown argument '/x'"},
        {{"-root", "--fps"}, "unknown argument '--fps'"},
        {{"--window-id", "nine"}, "--window-id wants a window id (decimal, or hex as 0x...), got 'nine'"},
        {{"--window-id"}, "--window-id needs a window id (decimal, or hex as 0x...)"},
        {{"--saver", "-root"}, "'-root' cannot go with '--saver'"},
        {{"--root", "--delay", "fast"},
         "--delay wants the time between frames (microseconds, 0 to 1000000), got 'fast'"},
        {{"--delay", "40000"}, "'--delay' goes only with --saver, --root, --window-id or --wallpaper"},
        {{"--window-id", "5\n6"}, "--window-id wants a window id (decimal, or hex as 0x...), got '5\\n6'"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> argv = {PAVO_PATH};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        Child program = Spawn(argv, kQuietSdl, {"SDL_VIDEODRIVER"});
        EXPECT_EQ(WaitForExit(program, 5s), 2);
        EXPECT_EQ(ReadErrors(program), std::string("pavo: ") + c.line + " (see pavo --help)\n");
        std::remove(program.errorsPath.c_str());
    }
}

}  // namespace
