// The real pavo program on Wayland, in a private headless compositor: what it shows at the
// output's real pixels, its keys, how it ends, and which display it picks when it has two.
//
// Screenshots cover the whole output in device pixels and are compared byte for byte with frames
// the core composes at that size, so a picture the compositor enlarged, or one that leaves part
// of the output uncovered, matches no frame.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/wayland_fixture.h"
#include "tests/e2e/wayland_session.h"
#include "tests/support/pixels.h"

namespace {

using namespace std::chrono_literals;

TEST_P(PavoOnWaylandOutput, CoversTheOutputAtItsPixelsPausesSlowsAndEndsOnEscape) {
    const OutputCase output = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAt(output));
    EXPECT_TRUE(view.fullscreen);
    EXPECT_EQ(view.x, 0);
    EXPECT_EQ(view.y, 0);
    EXPECT_EQ(view.width, static_cast<int>(output.width / output.scale));  // the compositor's points
    EXPECT_EQ(view.height, static_cast<int>(output.height / output.scale));

    const double startRate = FrameRate(2s);
    EXPECT_GT(startRate, 35.0);
    EXPECT_LT(startRate, 60.0);

    Keys({"Pause"});
    std::this_thread::sleep_for(300ms);
    const std::vector<uint8_t> paused = Screenshot(compositor);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(Screenshot(compositor) == paused) << "the picture moved while paused";
    Keys({"Pause"});
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(Screenshot(compositor) == paused) << "a second Pause did not resume";

    Keys(std::vector<std::string>(20, "Next"));  // 20 ms -> 40 ms between frames
    std::this_thread::sleep_for(200ms);
    const double slowRate = FrameRate(2s);
    EXPECT_GT(slowRate, startRate * 0.35);
    EXPECT_LT(slowRate, startRate * 0.65);
    std::printf("frame rates: %.1f/s at start, %.1f/s after 20 Page Down\n", startRate, slowRate);

    Keys({"Escape"});
    EXPECT_EQ(WaitForExit(program, 2s), 0);
    EXPECT_EQ(ReadErrors(program), "");
}

TEST_P(PavoOnWaylandOutput, TerminationSignalEndsWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(StartAt(GetParam()));
    kill(program.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(program, 2s), 0);
}

// The compositor's close request (swaymsg kill, as a window's close button would) ends it
// like the window manager's close on X.
TEST_F(PavoOnWayland, CompositorCloseEndsWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(StartAt(OutputCase{1280, 720, 1}));
    const std::string criteria = "[pid=" + std::to_string(program.pid) + "]";
    ASSERT_EQ(RunCommand({"swaymsg", criteria, "kill"}, CompositorEnv(compositor)), 0);
    EXPECT_EQ(WaitForExit(program, 2s), 0);
    EXPECT_EQ(ReadErrors(program), "");
}

// On a workspace not shown the compositor sends pavo no frame callbacks, and pavo draws
// nothing: two seconds there (a hundred frames' time) and back, the next exact frame comes at
// once and only a few frames on from where it stood.
TEST_F(PavoOnWayland, DrawsNothingOnAWorkspaceNotShown) {
    const OutputCase output{1280, 720, 1};
    ASSERT_NO_FATAL_FAILURE(StartAt(output));
    // Each look from frame 1: one that finds nothing leaves a matcher past what it tried.
    const auto frameWithin = [&](std::chrono::milliseconds within) {
        const Clock::time_point until = Clock::now() + within;
        do {
            FrameMatcher look(output.width, output.height);
            if (const int frame = look.Find(Screenshot(compositor), 3000); frame != 0) return frame;
        } while (Clock::now() < until);
        return 0;
    };
    const int before = frameWithin(5s);
    ASSERT_NE(before, 0);
    ASSERT_EQ(RunCommand({"swaymsg", "workspace", "2"}, CompositorEnv(compositor)), 0);
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(RunCommand({"swaymsg", "workspace", "1"}, CompositorEnv(compositor)), 0);
    const int after = frameWithin(1500ms);
    ASSERT_NE(after, 0) << "no exact frame within 1.5 s of the workspace shown again";
    std::printf("frame %d before the other workspace, %d after\n", before, after);
    EXPECT_LT(after - before, 50) << "frames were drawn while nobody could see them";
    EXPECT_EQ(WaitForExit(program, 0ms), -1) << "still running; stderr: " << ReadErrors(program);
}

// The output changes resolution or scale while pavo runs: the surface gets a new size, and
// pavo carries on (a new buffer attached after the compositor's configure), not a protocol
// error and status 1. At a new resolution the program hears WM_DISPLAYCHANGE and starts again at
// the new size; at a new scale the buffers follow it, one buffer pixel to one device pixel.
// Either way the frames are exact.
TEST_F(PavoOnWayland, CarriesOnWhenTheOutputChanges) {
    const struct {
        const char* change;
        int width;
        int height;
    } changes[] = {
        {"resolution 800x600", 800, 600},  // the window and its frame follow the output
        {"scale 2", 1280, 720},            // the pixels stay; the surface's scale follows
        // Fractional: the output's pixels through a viewport (before, SDL's whole scale made the
        // compositor shrink the picture until pavo started again). At 1.25 the output is a whole
        // number of points; at 1.5 it is 853.33, which the compositor rounds down to 853 and draws
        // over 1280 pixels all the same.
        {"scale 1.25", 1280, 720},
        {"scale 1.5", 1280, 720},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        ASSERT_NO_FATAL_FAILURE(StartAt(OutputCase{1280, 720, 1}));
        ASSERT_EQ(
            RunCommand({"sh", "-c", std::string("swaymsg output HEADLESS-1 ") + c.change}, CompositorEnv(compositor)),
            0);
        compositor.width = c.width;
        compositor.height = c.height;
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(WaitForExit(program, 0ms), -1) << "pavo ended: " << ReadErrors(program);
        FrameMatcher changed(c.width, c.height);
        EXPECT_NE(changed.Find(OutputPixels(compositor), 2000), 0) << "no exact frame after the output's change";
        Keys({"Escape"});
        EXPECT_EQ(WaitForExit(program, 3s), 0);
        EXPECT_EQ(ReadErrors(program), "");
        TearDown();
    }
}

// The user floats the full-screen window and resizes it: the window image follows the window,
// one buffer pixel to one device pixel, and shows the frame's top-left corner there, as a
// resized window shows a bitmap copied to its origin. Before, the first size stayed and the
// picture ran off the window.
TEST_F(PavoOnWayland, FollowsItsWindowWhenFloatedAndResized) {
    const struct {
        int scale;
        int width;
        int height;
    } cases[] = {{1, 400, 300}, {1, 700, 500}, {2, 300, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at scale " << c.scale);
        ASSERT_NO_FATAL_FAILURE(StartAt(OutputCase{1280, 720, double(c.scale)}));
        const std::string criteria = "[pid=" + std::to_string(program.pid) + "]";
        ASSERT_EQ(RunCommand({"swaymsg", criteria,
                              "fullscreen disable, floating enable, resize set " + std::to_string(c.width) + " " +
                                  std::to_string(c.height)},
                             CompositorEnv(compositor)),
                  0);
        CompositorView floated;
        const auto deadline = Clock::now() + 5s;
        while ((!FindView(compositor, program.pid, floated) || floated.width != c.width) && Clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_EQ(floated.width, c.width);
        ASSERT_EQ(floated.height, c.height);
        EXPECT_FALSE(floated.fullscreen);
        std::this_thread::sleep_for(500ms);
        const std::vector<uint8_t> shot = Screenshot(compositor);
        const int left = floated.x * c.scale, top = floated.y * c.scale;
        const int right = left + c.width * c.scale, bottom = top + c.height * c.scale;
        EXPECT_NE(matcher->FindPart(shot, 1280, 720, left, top, right - left, bottom - top, 2000), 0)
            << "the window does not show the frame's corner at its pixels";
        // Around the window, the desktop only (the colour of the output's corner, which the
        // centred window leaves free): nothing of a surface larger than the window.
        ASSERT_FALSE(shot.empty());
        const size_t row = DibRowLength(1280);
        const uint8_t* desktop = &shot[(720 - 1) * row];  // the top-left pixel
        int outside = 0;
        for (int y = 0; y < 720; ++y) {
            for (int x = 0; x < 1280; ++x) {
                if (x >= left && x < right && y >= top && y < bottom) continue;
                const uint8_t* p = &shot[(720 - 1 - y) * row + size_t(x) * 3];
                outside += p[0] != desktop[0] || p[1] != desktop[1] || p[2] != desktop[2];
            }
        }
        EXPECT_EQ(outside, 0) << "pixels drawn outside the window";
        EXPECT_EQ(WaitForExit(program, 0ms), -1) << "pavo ended: " << ReadErrors(program);
        Keys({"Escape"});
        EXPECT_EQ(WaitForExit(program, 3s), 0);
        EXPECT_EQ(ReadErrors(program), "");
        TearDown();
    }
}

// Every wtype call is a new virtual keyboard with a keymap of its own, which the compositor sends
// before the keys: each is taken before the keys that follow it, so none goes missing. Twenty
// runs of three keys, each from a call of its own; the last, Esc, ends pavo every time.
TEST_F(PavoOnWayland, TakesEveryKeyOfSuccessiveVirtualKeyboards) {
    const OutputCase output{1280, 720, 1};
    ASSERT_TRUE(StartCompositor(compositor, output.width, output.height, output.scale))
        << "cannot start sway headless: " << ReadErrors(compositor.process);
    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        ASSERT_NO_FATAL_FAILURE(StartProgram(output));
        Keys({"Next"});
        Keys({"Pause"});
        Keys({"Escape"});
        EXPECT_EQ(WaitForExit(program, 2s), 0) << "Esc did not end pavo";
        Stop(program);
        std::remove(program.errorsPath.c_str());
    }
}

// An output whose size in points is not whole (the compositor rounds it down): the picture covers
// every device pixel, none of the desktop showing, and one buffer pixel lands on one device pixel
// where the output's scale is the simple fraction its sizes point to, as sway's are. Full screen
// and as the saver, on the overlay layer, where a second output of the same kind is covered black
// to its last pixel.
TEST_F(PavoOnWayland, CoversAnOutputOfFractionalPointsExactly) {
    const OutputCase outputs[] = {{1024, 768, 1.5}, {1366, 768, 1.5}, {1001, 751, 2}};
    for (const OutputCase& output : outputs) {
        for (const bool saver : {false, true}) {
            SCOPED_TRACE(testing::Message() << output.width << "x" << output.height << " at scale " << output.scale
                                            << (saver ? ", --saver" : ""));
            std::ostringstream second;
            second << "output HEADLESS-2 mode " << output.width << "x" << output.height << " position 2000 0 scale "
                   << output.scale << "\noutput * bg #3366cc solid_color\n";
            ASSERT_TRUE(StartCompositor(compositor, output.width, output.height, output.scale, saver ? 2 : 1,
                                        saver ? second.str() : "output * bg #3366cc solid_color\n"))
                << ReadErrors(compositor.process);
            std::vector<std::string> env = CompositorEnv(compositor);
            env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
            for (const std::string& e : SanitizerEnv()) env.push_back(e);
            std::vector<std::string> argv = {PAVO_PATH};
            if (saver) argv.push_back("--saver");
            program = Spawn(argv, env, {"SDL_VIDEODRIVER", "DISPLAY"});
            bool exact = false;
            for (const auto deadline = Clock::now() + 10s; Clock::now() < deadline && !exact;) {
                std::this_thread::sleep_for(300ms);
                exact = FrameMatcher(output.width, output.height).Find(OutputPixels(compositor), 2000) != 0;
            }
            EXPECT_TRUE(exact) << "no exact frame over the whole output: " << ReadErrors(program);
            bool black = !saver;
            for (const auto deadline = Clock::now() + 3s; Clock::now() < deadline && !black;) {
                const std::vector<uint8_t> other = OutputPixels(compositor, 1);
                black = !other.empty() && std::all_of(other.begin(), other.end(), [](uint8_t b) { return b == 0; });
                if (!black) std::this_thread::sleep_for(200ms);
            }
            EXPECT_TRUE(black) << "the other output is not black to its last pixel";
            EXPECT_EQ(WaitForExit(program, 0ms), -1) << "pavo ended: " << ReadErrors(program);
            TearDown();
        }
    }
}

// The compositor dies under the program, while it sleeps paused and while it animates.
TEST_P(PavoOnWaylandOutput, CompositorGoingAwayEndsWithStatus1AndOneLine) {
    for (bool paused : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(StartAt(GetParam()));
        if (paused) Keys({"Pause"});
        std::this_thread::sleep_for(300ms);
        kill(compositor.process.pid, SIGKILL);
        EXPECT_EQ(WaitForExit(program, 2s), 1) << (paused ? "paused" : "animating");
        EXPECT_EQ(ReadErrors(program), "pavo: lost the connection to the compositor\n");
        TearDown();
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, PavoOnWaylandOutput,
                         testing::Values(OutputCase{1280, 720, 1}, OutputCase{2560, 1440, 2},
                                         OutputCase{1920, 1080, 1.5}),
                         OutputCaseName);

// With both a Wayland and an X display, pavo shows itself on Wayland; SDL_VIDEODRIVER=x11 still
// takes it to X.
TEST_F(PavoOnWayland, PrefersWaylandToXAndTakesTheDriverAsked) {
    XServer server;
    ASSERT_TRUE(StartXServer(server, 800, 600));
    ASSERT_NO_FATAL_FAILURE(StartAt(OutputCase{1280, 720, 1}, {"DISPLAY=" + server.display}));
    EXPECT_NE(FrameNow(), 0);
    EXPECT_EQ(WaitForWindow(server, "PavoClass", 0ms), 0u) << "a window on X as well";
    Stop(program);

    std::vector<std::string> env = CompositorEnv(compositor);
    env.insert(env.end(), {"DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY=" + server.display, "SDL_VIDEODRIVER=x11"});
    for (const std::string& e : SanitizerEnv()) env.push_back(e);
    program = Spawn({PAVO_PATH}, env);
    EXPECT_NE(WaitForWindow(server, "PavoClass", 20s), 0u) << "no window on X; stderr: " << ReadErrors(program);
    EXPECT_FALSE(FindView(compositor, program.pid, view)) << "a window on Wayland as well";
    Stop(program);
    StopXServer(server);
}

// A compositor without a seat (headless weston has no input at all) has no key or pointer that
// could end pavo: it says so in one line, or goes on to X where it can.
TEST(PavoOnSeatlessWayland, SaysSoInOneLineOrTakesX) {
    char dirTemplate[] = "/tmp/pavo-weston-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string runtimeDir = dirTemplate;
    Child weston = Spawn({"weston", "--backend=headless-backend.so", "--use-pixman", "--socket=pavo-weston"},
                         {"XDG_RUNTIME_DIR=" + runtimeDir}, {"WAYLAND_DISPLAY", "DISPLAY"});
    const auto deadline = Clock::now() + 20s;
    while (access((runtimeDir + "/pavo-weston").c_str(), F_OK) != 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    std::vector<std::string> wayland = {"XDG_RUNTIME_DIR=" + runtimeDir, "WAYLAND_DISPLAY=pavo-weston",
                                        "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    for (const std::string& e : SanitizerEnv()) wayland.push_back(e);
    for (const char* driver : {"", "wayland"}) {
        std::vector<std::string> env = wayland;
        if (*driver != '\0') env.push_back(std::string("SDL_VIDEODRIVER=") + driver);
        Child program = Spawn({PAVO_PATH}, env, {"SDL_VIDEODRIVER", "DISPLAY"});
        EXPECT_EQ(WaitForExit(program, 10s), 1) << "SDL_VIDEODRIVER=" << driver;
        EXPECT_EQ(
            ReadErrors(program),
            "pavo: no screen to draw on: the Wayland compositor offers no seat, so no key or pointer could end pavo\n");
        Stop(program);
        std::remove(program.errorsPath.c_str());
    }
    XServer server;
    ASSERT_TRUE(StartXServer(server, 800, 600));
    std::vector<std::string> env = wayland;
    env.push_back("DISPLAY=" + server.display);
    Child program = Spawn({PAVO_PATH}, env, {"SDL_VIDEODRIVER"});
    EXPECT_NE(WaitForWindow(server, "PavoClass", 20s), 0u) << "no window on X; stderr: " << ReadErrors(program);
    Stop(program);
    std::remove(program.errorsPath.c_str());
    StopXServer(server);
    Stop(weston);
    std::remove(weston.errorsPath.c_str());
    RunCommand({"rm", "-rf", runtimeDir}, {});
}

}  // namespace
