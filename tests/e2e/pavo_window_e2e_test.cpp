// The program in a window it is given, as XScreenSaver and its settings give it one: exact
// frames there and nowhere else, the window's changes followed, and its refusals in one line.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "tests/e2e/program_fixture.h"
#include "tests/support/pixels.h"

namespace {

using namespace std::chrono_literals;

// --- The XScreenSaver protocol ------------------------------------------------------------

// Part of a whole-screen shot (rows bottom-up) in the frame buffer's layout for a width x height
// buffer: the window at (x, y) from the screen's top-left.
std::vector<uint8_t> Crop(const std::vector<uint8_t>& shot, const XServer& server, int x, int y, int width,
                          int height) {
    const size_t screenRow = DibRowLength(server.width);
    const size_t row = DibRowLength(width);
    std::vector<uint8_t> out(row * static_cast<size_t>(height), 0);
    for (int r = 0; r < height; ++r) {
        const size_t from = static_cast<size_t>(server.height - 1 - (y + height - 1 - r)) * screenRow + 3 * size_t(x);
        std::copy(shot.begin() + ptrdiff_t(from), shot.begin() + ptrdiff_t(from + 3 * size_t(width)),
                  out.begin() + ptrdiff_t(row * size_t(r)));
    }
    return out;
}

// Everything of the screen but the window at (x, y), width x height, blacked out.
std::vector<uint8_t> Outside(std::vector<uint8_t> shot, const XServer& server, int x, int y, int width, int height) {
    const size_t screenRow = DibRowLength(server.width);
    for (int sy = y; sy < y + height; ++sy) {
        const size_t at = static_cast<size_t>(server.height - 1 - sy) * screenRow + 3 * size_t(x);
        std::fill(shot.begin() + ptrdiff_t(at), shot.begin() + ptrdiff_t(at + 3 * size_t(width)), 0);
    }
    return shot;
}

class PavoInAWindow : public testing::Test {
protected:
    void TearDown() override {
        Stop(program);
        std::remove(program.errorsPath.c_str());
        StopXServer(server);
    }

    // A window of the test's, in a colour no frame has around its figure: whatever of it pavo
    // leaves uncovered shows in a screenshot.
    Window MakeWindow(int x, int y, int width, int height, bool map = true) {
        Display* d = server.connection;
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                             static_cast<unsigned>(height), 0, 0, 0x3366CC);
        if (map) XMapWindow(d, w);
        XSync(d, False);
        return w;
    }

    void Launch(const std::vector<std::string>& argv, std::vector<std::string> env = {}) {
        env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
        env.push_back("DISPLAY=" + server.display);
        program = Spawn(argv, env, {"SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW"});
        ASSERT_GT(program.pid, 0);
    }

    // A screen of its own, a window of the test's at its top-left, and pavo drawing in it
    // (--window-id, then `extra`) up to its first frame.
    void DrawInNewWindow(Window& window, int width, int height, const std::vector<std::string>& extra = {}) {
        ASSERT_TRUE(StartXServer(server, 1024, 768));
        window = MakeWindow(0, 0, width, height);
        std::vector<std::string> argv = {PAVO_PATH, "--window-id", std::to_string(window)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ASSERT_NO_FATAL_FAILURE(Launch(argv));
        ASSERT_NE(FrameIn(0, 0, width, height), 0) << "no frame in the window; stderr: " << ReadErrors(program);
    }

    // The frame the window at (x, y) shows, waiting up to five seconds for one; 0 if none. Each
    // look searches from frame 1: before its first paint the window shows no frame at all.
    int FrameIn(int x, int y, int width, int height) {
        for (int tries = 0; tries < 50; ++tries) {
            FrameMatcher matcher(width, height);
            const int frame = matcher.Find(Crop(Screenshot(server), server, x, y, width, height), 1000);
            if (frame != 0) return frame;
            std::this_thread::sleep_for(100ms);
        }
        return 0;
    }

    XServer server;
    Child program;
};

// In the window it is given, at that window's size, and nowhere else, covering all it showed
// before (also when it is mapped only after pavo began); keys do nothing there; the window's end
// ends it with status 0, and SIGTERM kills it, as XScreenSaver expects of the hacks it stops.
// Every way XScreenSaver and its settings name the window.
TEST_F(PavoInAWindow, DrawsExactFramesInTheGivenWindowOnly) {
    // In the arguments, "ID" stands for the window's id in hex and "DEC" for it in decimal.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool viaEnvironment;
        bool mapLater;
        bool destroy;
    } forms[] = {
        {"--window-id, SIGTERM", {"--window-id", "DEC"}, false, false, false},
        {"--root with XSCREENSAVER_WINDOW, window destroyed", {"--root"}, true, false, true},
        {"the settings' preview: --root --window-id", {"--root", "--window-id", "ID"}, false, false, false},
        {"the list's style: -root -window-id", {"-root", "-window-id", "ID"}, false, false, false},
        {"--window-id=ID --root, mapped after pavo began", {"--window-id=ID", "--root"}, false, true, false},
    };
    constexpr int kX = 100, kY = 80, kW = 400, kH = 300;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        ASSERT_TRUE(StartXServer(server, 1024, 768));
        const std::vector<uint8_t> before = Outside(Screenshot(server), server, kX, kY, kW, kH);
        const Window window = MakeWindow(kX, kY, kW, kH, !form.mapLater);
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", window);
        std::vector<std::string> argv = {PAVO_PATH};
        for (std::string argument : form.arguments) {
            for (const auto& [name, value] :
                 {std::pair<std::string, std::string>{"DEC", std::to_string(window)}, {"ID", hex}}) {
                const size_t at = argument.find(name);
                if (at != std::string::npos) argument.replace(at, name.size(), value);
            }
            argv.push_back(argument);
        }
        std::vector<std::string> env;
        if (form.viaEnvironment) env.push_back(std::string("XSCREENSAVER_WINDOW=") + hex);
        ASSERT_NO_FATAL_FAILURE(Launch(argv, env));
        if (form.mapLater) {
            std::this_thread::sleep_for(500ms);  // pavo draws into the unmapped window meanwhile
            XMapWindow(server.connection, window);
            XSync(server.connection, False);
            std::this_thread::sleep_for(100ms);
        }
        const int first = FrameIn(kX, kY, kW, kH);
        EXPECT_NE(first, 0) << "the window shows no frame of its size; stderr: " << ReadErrors(program);
        EXPECT_TRUE(Outside(Screenshot(server), server, kX, kY, kW, kH) == before) << "drew outside its window";

        // Keys reach no one here: not Escape, not Pause.
        ASSERT_EQ(RunCommand({"xdotool", "mousemove", std::to_string(kX + 10), std::to_string(kY + 10), "key", "Escape",
                              "Pause"},
                             {"DISPLAY=" + server.display}),
                  0);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(WaitForExit(program, 0ms), -1) << "a key ended it";
        EXPECT_GT(FrameIn(kX, kY, kW, kH), first) << "a key paused it";

        if (form.destroy) {
            XDestroyWindow(server.connection, window);
            XSync(server.connection, False);
        } else {
            kill(program.pid, SIGTERM);
        }
        EXPECT_EQ(WaitForExit(program, 2s), form.destroy ? 0 : 128 + SIGTERM) << ReadErrors(program);
        EXPECT_EQ(ReadErrors(program), "");
        TearDown();
    }
}

// The window changes size (monitors come and go): the animation starts over at the new size.
TEST_F(PavoInAWindow, StartsOverWhenTheWindowChangesSize) {
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(DrawInNewWindow(window, 320, 240));
    XResizeWindow(server.connection, window, 500, 400);
    XSync(server.connection, False);
    EXPECT_NE(FrameIn(0, 0, 500, 400), 0) << "no frame of the new size; stderr: " << ReadErrors(program);
    kill(program.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(program, 2s), 128 + SIGTERM);
}

// --delay, as XScreenSaver's settings write it: 40000 microseconds between frames show about
// half the frames of the default 20 ms over the same time.
TEST_F(PavoInAWindow, DelaySetsTheTimeBetweenFrames) {
    double rates[2] = {0, 0};
    const std::vector<std::string> delays[2] = {{}, {"--delay", "40000"}};
    for (int i = 0; i < 2; ++i) {
        Window window = 0;
        ASSERT_NO_FATAL_FAILURE(DrawInNewWindow(window, 320, 240, delays[i]));
        rates[i] = FramesPerSecond(3s, [this] { return FrameIn(0, 0, 320, 240); });
        TearDown();
    }
    std::printf("frames per second in a window: %.1f by default, %.1f with --delay 40000\n", rates[0], rates[1]);
    EXPECT_GT(rates[0], 35.0);
    EXPECT_GT(rates[1], rates[0] * 0.35);
    EXPECT_LT(rates[1], rates[0] * 0.65);
}

// XScreenSaver ends its hacks with exactly one SIGTERM: it must end pavo even when it comes while
// pavo starts over at a new size (the window resized and back, its old window and queue gone).
TEST_F(PavoInAWindow, OneTerminationSignalEndsItEvenDuringARestart) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        Window window = 0;
        ASSERT_NO_FATAL_FAILURE(DrawInNewWindow(window, 640, 480));
        XResizeWindow(server.connection, window, 16384, 16384);
        XSync(server.connection, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300 * round));  // into the big run, or not
        XResizeWindow(server.connection, window, 640, 480);
        XSync(server.connection, False);
        kill(program.pid, SIGTERM);
        EXPECT_EQ(WaitForExit(program, 10s), 128 + SIGTERM)
            << "one SIGTERM did not end it; stderr: " << ReadErrors(program);
        TearDown();
    }
}

// --root with no window named draws on the root window, at the screen's size.
TEST_F(PavoInAWindow, RootWithoutAWindowNamedDrawsOnTheRootWindow) {
    ASSERT_TRUE(StartXServer(server, 800, 600));
    ASSERT_NO_FATAL_FAILURE(Launch({PAVO_PATH, "--root"}));
    EXPECT_NE(FrameIn(0, 0, 800, 600), 0) << ReadErrors(program);
    kill(program.pid, SIGINT);
    EXPECT_EQ(WaitForExit(program, 2s), 128 + SIGINT);
}

// An input-only window shows nothing: refused in one line, not with Xlib's report of BadMatch.
TEST_F(PavoInAWindow, AnInputOnlyWindowIsRefusedInOneLine) {
    ASSERT_TRUE(StartXServer(server, 640, 480));
    XSetWindowAttributes attributes = {};
    const Window window = XCreateWindow(server.connection, DefaultRootWindow(server.connection), 0, 0, 200, 150, 0, 0,
                                        InputOnly, CopyFromParent, 0, &attributes);
    XMapWindow(server.connection, window);
    XSync(server.connection, False);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", window);
    ASSERT_NO_FATAL_FAILURE(Launch({PAVO_PATH, "--window-id", hex}));
    EXPECT_EQ(WaitForExit(program, 5s), 1);
    EXPECT_EQ(ReadErrors(program), std::string("pavo: cannot draw in the window ") + hex +
                                       ": it is an input-only window, which shows nothing\n");
}

// A server that refuses the connection: Xlib's own line about it joins pavo's, one line in all.
TEST(PavoAtARefusingServer, SaysWhyInOneLine) {
    const std::string cookies = "/tmp/pavo-e2e-cookies-" + std::to_string(getpid());
    ASSERT_EQ(RunCommand({"xauth", "-q", "-f", cookies, "add", ":0", ".", "0123456789abcdef0123456789abcdef"}, {}), 0);
    // Xvfb chooses its display; every client without the cookie is refused.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    Child server = Spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-auth", cookies, "-screen", "0",
                          "640x480x24", "-nolisten", "tcp"},
                         {});
    close(ready[1]);
    // Xvfb writes the display's number and a newline once it takes clients.
    std::string display = ":";
    for (char c = 0; read(ready[0], &c, 1) == 1 && c != '\n';) display += c;
    close(ready[0]);
    ASSERT_GT(display.size(), 1u) << "Xvfb did not start";
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--root"}}) {
        std::vector<std::string> argv = {PAVO_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Child program =
            Spawn(argv, {"DISPLAY=" + display, "XAUTHORITY=/nonexistent", "DBUS_SESSION_BUS_ADDRESS=disabled:"},
                  {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW"});
        EXPECT_EQ(WaitForExit(program, 5s), 1);
        const std::string errors = ReadErrors(program);
        EXPECT_EQ(LineCount(errors), 1) << errors;
        EXPECT_EQ(errors.rfind("pavo: ", 0), 0u) << errors;
        EXPECT_NE(errors.find("X display '" + display + "': "), std::string::npos) << errors;
        std::remove(program.errorsPath.c_str());
    }
    Stop(server);
    std::remove(server.errorsPath.c_str());
    std::remove(cookies.c_str());
}

// A window that does not exist is one line and status 1, not Xlib's report.
TEST_F(PavoInAWindow, AWindowThatDoesNotExistIsOneLine) {
    ASSERT_TRUE(StartXServer(server, 640, 480));
    ASSERT_NO_FATAL_FAILURE(Launch({PAVO_PATH, "--window-id", "0x3fffff0"}));
    EXPECT_EQ(WaitForExit(program, 5s), 1);
    EXPECT_EQ(ReadErrors(program), "pavo: there is no window 0x3fffff0 to draw in\n") << "named as typed";
}

}  // namespace
