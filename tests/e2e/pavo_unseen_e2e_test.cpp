// The program under X while nobody can see it: covered whole it draws nothing and the figure
// stands; uncovered it shows an exact frame at once; partly covered it goes on moving. In each
// mode that draws in a window of its own or in one it is given.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

struct UnseenCase {
    const char* testName;
    const char* name;
    std::vector<std::string> arguments;  // "ID" stands for the given window's id in hex
    bool givenWindow;                    // a window of the test's, at the top-left, kW x kH
    bool viaEnvironment;                 // its id in XSCREENSAVER_WINDOW
};

void PrintTo(const UnseenCase& c, std::ostream* out) { *out << c.name; }

class PavoUnseen : public testing::TestWithParam<UnseenCase> {
protected:
    static constexpr int kW = 640, kH = 480;

    void TearDown() override {
        Stop(program);
        std::remove(program.errorsPath.c_str());
        StopXServer(server);
    }

    Window MakeWindow(int x, int y, int width, int height) {
        Display* d = server.connection;
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                             static_cast<unsigned>(height), 0, 0, 0x3366CC);
        XMapWindow(d, w);  // with no window manager, mapped last is on top
        XSync(d, False);
        return w;
    }

    void Uncover(Window cover) {
        XDestroyWindow(server.connection, cover);
        XSync(server.connection, False);
    }

    // The frame the area (x, y, width, height) of the screen shows, the frame's top-left there,
    // of a width x height frame: waiting up to `within` for one; 0 if none. Each look searches
    // from frame 1, since a look that finds none leaves a matcher past the frames it tried.
    int FrameIn(int frameWidth, int frameHeight, int x, int y, int width, int height,
                std::chrono::milliseconds within = 5s) {
        const Clock::time_point until = Clock::now() + within;
        do {
            FrameMatcher matcher(frameWidth, frameHeight);
            const int frame =
                matcher.FindPart(Screenshot(server), kScreenWidth, kScreenHeight, x, y, width, height, 3000);
            if (frame != 0) return frame;
            std::this_thread::sleep_for(20ms);
        } while (Clock::now() < until);
        return 0;
    }

    XServer server;
    Child program;
};

TEST_P(PavoUnseen, DrawsNothingCoveredWholeAndAnExactFrameAtOnceUncovered) {
    const UnseenCase& c = GetParam();
    ASSERT_TRUE(StartXServer(server, kScreenWidth, kScreenHeight));
    const int width = c.givenWindow ? kW : kScreenWidth, height = c.givenWindow ? kH : kScreenHeight;
    char hex[32] = "";
    if (c.givenWindow) std::snprintf(hex, sizeof hex, "0x%lx", MakeWindow(0, 0, kW, kH));
    std::vector<std::string> argv = {PAVO_PATH};
    for (std::string argument : c.arguments) argv.push_back(argument == "ID" ? hex : argument);
    std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY=" + server.display};
    if (c.viaEnvironment) env.push_back(std::string("XSCREENSAVER_WINDOW=") + hex);
    program = Spawn(argv, env, {"SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW"});
    ASSERT_GT(program.pid, 0);
    const int before = FrameIn(width, height, 0, 0, width, height, 10s);
    ASSERT_NE(before, 0) << "no frame; stderr: " << ReadErrors(program);

    // Covered whole for two seconds (a hundred frames' time): uncovered, the next frames come
    // on from where it stood, exact, within a moment.
    const Window cover = MakeWindow(0, 0, width, height);
    std::this_thread::sleep_for(2s);
    Uncover(cover);
    const Clock::time_point uncovered = Clock::now();
    const int after = FrameIn(width, height, 0, 0, width, height, 1500ms);
    ASSERT_NE(after, 0) << "no exact frame within 1.5 s of being uncovered";
    std::printf("%s: frame %d before the cover, %d %.0f ms after it went\n", c.name, before, after,
                std::chrono::duration<double, std::milli>(Clock::now() - uncovered).count());
    EXPECT_LT(after - before, 50) << "frames were drawn while nobody could see them";

    // Covered in part, the part seen goes on changing.
    const Window half = MakeWindow(width / 2, 0, width - width / 2, height);
    const int partFirst = FrameIn(width, height, 0, 0, width / 2, height);
    ASSERT_NE(partFirst, 0);
    std::this_thread::sleep_for(500ms);
    const int partLater = FrameIn(width, height, 0, 0, width / 2, height);
    EXPECT_GT(partLater, partFirst + 5) << "the half not covered stood still";
    Uncover(half);
    EXPECT_EQ(WaitForExit(program, 0ms), -1) << "still running; stderr: " << ReadErrors(program);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PavoUnseen,
    testing::Values(UnseenCase{"FullScreen", "the full-screen run", {}, false, false},
                    UnseenCase{"WindowId", "--window-id", {"--window-id", "ID"}, true, false},
                    UnseenCase{"RootInItsWindow", "--root in XSCREENSAVER_WINDOW", {"--root"}, true, true}),
    [](const testing::TestParamInfo<UnseenCase>& param) { return std::string(param.param.testName); });

}  // namespace
