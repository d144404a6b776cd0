// The real pavo program in a private Xvfb server: what it shows, its keys and how it ends.
//
// Screenshots are compared over the whole screen, byte for byte, with frames composed here by
// the same core; the number of the matching frame tells how far the animation has run.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <thread>

#include "geometry/hypercube.h"
#include "render/render_frame.h"
#include "tests/e2e/x_session.h"
#include "tests/test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> kQuietSdl = {"DBUS_SESSION_BUS_ADDRESS=disabled:"};

// Composes frames 1, 2, ... on demand and finds the one a screenshot shows. Frames shown only
// move forward, so the search goes on from the last frame found.
class FrameMatcher {
public:
    FrameMatcher(int32_t width, int32_t height) : run_(width, height) { RenderFrame(); }

    // The number of the frame equal to `shot`, searching up to `lookahead` frames ahead; 0 if none.
    int Find(const std::vector<uint8_t>& shot, int lookahead = 5000) {
        for (int tried = 0; tried <= lookahead; ++tried) {
            if (shot == run_.pixels) return frame_;
            AdvanceAngles();
            RenderFrame();
            ++frame_;
        }
        return 0;
    }

private:
    RunFixture run_;
    int frame_ = 1;
};

class PavoProgram : public testing::Test {
protected:
    void StartAt(int width, int height) {
        ASSERT_TRUE(StartXServer(server, width, height)) << "cannot start Xvfb";
        std::vector<std::string> env = kQuietSdl;
        env.push_back("DISPLAY=" + server.display);
        program = Spawn({PAVO_PATH}, env, {"SDL_VIDEODRIVER"});
        ASSERT_GT(program.pid, 0);
        window = WaitForWindow(server, "PavoClass", 10s);
        ASSERT_NE(window, 0u) << "no PavoClass window appeared; stderr: " << ReadErrors(program);
        matcher = std::make_unique<FrameMatcher>(width, height);
    }

    void TearDown() override {
        Stop(program);
        std::remove(program.errorsPath.c_str());
        StopXServer(server);
    }

    void Keys(std::vector<std::string> keys) {
        std::vector<std::string> argv = {"xdotool", "key", "--delay", "5"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        ASSERT_EQ(RunCommand(argv, {"DISPLAY=" + server.display}), 0);
        XSync(server.connection, False);
    }

    // The frame on screen now, found among the frames the core composes.
    int FrameNow() {
        const int frame = matcher->Find(Screenshot(server));
        EXPECT_NE(frame, 0) << "the screen shows no frame the core composes";
        return frame;
    }

    // Frames per second over `span`, from the frame numbers on screen at its ends.
    double FrameRate(std::chrono::milliseconds span) {
        const int first = FrameNow();
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(span);
        const int last = FrameNow();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return (last - first) / seconds;
    }

    int ExitStatusWithin(std::chrono::milliseconds timeout) { return WaitForExit(program, timeout); }

    XServer server;
    Child program;
    Window window = 0;
    std::unique_ptr<FrameMatcher> matcher;
};

struct ScreenCase {
    int width;
    int height;
};

void PrintTo(const ScreenCase& size, std::ostream* out) { *out << size.width << "x" << size.height; }

class PavoOnScreen : public PavoProgram, public testing::WithParamInterface<ScreenCase> {};

TEST_P(PavoOnScreen, CoversTheScreenShowsExactFramesAndHidesThePointer) {
    const ScreenCase size = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAt(size.width, size.height));
    const WindowGeometry geometry = GetGeometry(server, window);
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, size.width);
    EXPECT_EQ(geometry.height, size.height);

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
                         [](const testing::TestParamInfo<ScreenCase>& param) {
                             return std::to_string(param.param.width) + "x" +
                                    std::to_string(param.param.height);
                         });

TEST_F(PavoProgram, PauseFreezesPageDownSlowsPageUpStopsAtTheMinimum) {
    ASSERT_NO_FATAL_FAILURE(StartAt(1024, 768));
    std::this_thread::sleep_for(200ms);
    const double startRate = FrameRate(2500ms);
    EXPECT_GT(startRate, 35.0);
    EXPECT_LT(startRate, 60.0);

    Keys({"Pause"});
    std::this_thread::sleep_for(200ms);
    const std::vector<uint8_t> paused = Screenshot(server);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(Screenshot(server) == paused) << "the picture moved while paused";
    Keys({"Pause"});
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(Screenshot(server) == paused) << "a second Pause did not resume";

    Keys(std::vector<std::string>(20, "Next"));  // 20 ms -> 40 ms between frames
    std::this_thread::sleep_for(200ms);
    const double slowRate = FrameRate(3s);
    EXPECT_GT(slowRate, startRate * 0.35);
    EXPECT_LT(slowRate, startRate * 0.65);

    Keys(std::vector<std::string>(60, "Prior"));  // far past 0: stays at 0, raised to 10 ms
    std::this_thread::sleep_for(200ms);
    const double fastRate = FrameRate(2s);
    EXPECT_GT(fastRate, startRate * 1.2) << "at the minimum interval frames come faster";
    EXPECT_EQ(ExitStatusWithin(0ms), -1) << "still running";
    std::printf("frame rates: %.1f/s at start, %.1f/s after 20 Page Down, %.1f/s at the minimum\n",
                startRate, slowRate, fastRate);

    Keys({"Escape"});
    EXPECT_EQ(ExitStatusWithin(1s), 0);
}

TEST_F(PavoProgram, EscapeWhilePausedEndsWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(StartAt(800, 600));
    Keys({"Pause", "a", "F1", "alt+x", "Escape"});
    EXPECT_EQ(ExitStatusWithin(1s), 0);
}

TEST_F(PavoProgram, WindowManagerCloseEndsWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(StartAt(800, 600));
    SendWindowManagerClose(server, window);
    EXPECT_EQ(ExitStatusWithin(1s), 0);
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

TEST(PavoWithoutDisplay, EndsWithStatus1AndOneClearLine) {
    Child program = Spawn({PAVO_PATH}, kQuietSdl, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(WaitForExit(program, 5s), 1);
    const std::string errors = ReadErrors(program);
    EXPECT_EQ(errors.rfind("pavo: ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    std::remove(program.errorsPath.c_str());

    program = Spawn({PAVO_PATH}, {"DISPLAY=:97531", "DBUS_SESSION_BUS_ADDRESS=disabled:"},
                    {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(WaitForExit(program, 5s), 1) << "a display that names no server";
    std::remove(program.errorsPath.c_str());
}

}  // namespace
