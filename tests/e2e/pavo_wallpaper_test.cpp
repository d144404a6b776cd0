// pavo --wallpaper on sway (two outputs of different sizes, a third added while it runs) and on
// Xorg's dummy driver (two monitors, as root): every monitor an animation of its own, exact at
// that monitor's size, below every other window; a monitor covered draws nothing while the others
// go on; keys do nothing; SIGTERM ends every animation with status 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/wayland_fixture.h"
#include "tests/e2e/wayland_session.h"

namespace {

using namespace std::chrono_literals;

struct Monitor {
    std::string name;  // the output's, for grim; X11's are found by place
    int x, y, width, height;
};

// The frame a monitor shows, looked for from frame 1 until `within` passes; 0 if none. `shot`
// gives the screen (or the output alone) and where the monitor is in it.
using ShotFn = std::function<std::vector<uint8_t>(const Monitor&, int& screenWidth, int& screenHeight, int& x, int& y)>;

int FrameOn(const ShotFn& shot, const Monitor& m, std::chrono::milliseconds within = 10s) {
    const Clock::time_point until = Clock::now() + within;
    do {
        int screenWidth = 0, screenHeight = 0, x = 0, y = 0;
        const std::vector<uint8_t> pixels = shot(m, screenWidth, screenHeight, x, y);
        FrameMatcher matcher(m.width, m.height);
        if (const int frame = matcher.FindPart(pixels, screenWidth, screenHeight, x, y, m.width, m.height, 3000)) {
            return frame;
        }
        std::this_thread::sleep_for(50ms);
    } while (Clock::now() < until);
    return 0;
}

// Each monitor exact at its own size, each from its own start: frame numbers of animations
// started together are close, and none is a continuation of another's.
void ExpectEachMonitorExact(const ShotFn& shot, const std::vector<Monitor>& monitors) {
    for (const Monitor& m : monitors) {
        SCOPED_TRACE(m.name);
        const int frame = FrameOn(shot, m);
        EXPECT_NE(frame, 0) << "no exact " << m.width << "x" << m.height << " frame on " << m.name;
        std::printf("%s (%dx%d): frame %d\n", m.name.c_str(), m.width, m.height, frame);
    }
}

// Covered in whole, a monitor's animation stands; uncovered, it goes on from there, exact.
void ExpectCoveredStandsStill(const ShotFn& shot, const Monitor& m, const std::function<void()>& cover,
                              const std::function<void()>& uncover) {
    const int before = FrameOn(shot, m);
    ASSERT_NE(before, 0);
    cover();
    std::this_thread::sleep_for(2s);
    uncover();
    const int after = FrameOn(shot, m, 1500ms);
    ASSERT_NE(after, 0) << "no exact frame within 1.5 s of being uncovered";
    std::printf("%s: frame %d before the cover, %d after\n", m.name.c_str(), before, after);
    EXPECT_LT(after - before, 50) << "frames were drawn while nobody could see them";
}

int AnimationsOf(const Child& wallpaper) { return static_cast<int>(DescendantsNamed(wallpaper.pid, "pavo").size()); }

void ExpectEndsOnSigtermWithEveryAnimation(Child& wallpaper) {
    kill(wallpaper.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(wallpaper, 3s), 0) << ReadErrors(wallpaper);
    EXPECT_EQ(ReadErrors(wallpaper), "");
}

// --- sway --------------------------------------------------------------------------------------

class PavoWallpaperOnWayland : public PavoOnWayland {
protected:
    ShotFn OutputShot() {
        return [this](const Monitor& m, int& w, int& h, int& x, int& y) {
            w = m.width;
            h = m.height;
            x = y = 0;
            return Screenshot(compositor, m.name);
        };
    }
};

TEST_F(PavoWallpaperOnWayland, EveryOutputItsOwnAnimationCoveredOnesStandStill) {
    ASSERT_TRUE(StartCompositor(compositor, 800, 600, 1, 2, "output HEADLESS-2 mode 640x480 position 800 0\n"))
        << ReadErrors(compositor.process);
    std::vector<std::string> env = CompositorEnv(compositor);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    for (const std::string& e : SanitizerEnv()) env.push_back(e);
    Child wallpaper = Spawn({PAVO_PATH, "--wallpaper"}, env, {"SDL_VIDEODRIVER", "DISPLAY"});
    ASSERT_GT(wallpaper.pid, 0);
    std::vector<Monitor> monitors = {{"HEADLESS-1", 0, 0, 800, 600}, {"HEADLESS-2", 800, 0, 640, 480}};
    ASSERT_NO_FATAL_FAILURE(ExpectEachMonitorExact(OutputShot(), monitors));

    // A third output while it runs: an animation of its own, from its start.
    ASSERT_EQ(RunCommand({"swaymsg", "create_output"}, CompositorEnv(compositor)), 0);
    ASSERT_EQ(RunCommand({"swaymsg", "output HEADLESS-3 mode 1024x768 position 1440 0"}, CompositorEnv(compositor)), 0);
    const Monitor third{"HEADLESS-3", 1440, 0, 1024, 768};
    const int first = FrameOn(OutputShot(), third);
    EXPECT_NE(first, 0) << "no exact 1024x768 frame on the added output";
    EXPECT_LT(first, 150) << "the added output's animation starts at frame 1";

    // Keys reach no wallpaper.
    Keys({"Escape", "Pause"});
    EXPECT_EQ(WaitForExit(wallpaper, 300ms), -1);
    EXPECT_EQ(AnimationsOf(wallpaper), 3);

    // A full-screen window over HEADLESS-1 (pavo's own standalone run, on the focused output):
    // the wallpaper there stands, the one on HEADLESS-2 goes on.
    Child over;
    const Monitor& covered = monitors[0];
    const auto cover = [&] {
        over = Spawn({PAVO_PATH}, env, {"SDL_VIDEODRIVER", "DISPLAY"});
        std::this_thread::sleep_for(300ms);
        const int before = FrameOn(OutputShot(), monitors[1]);
        std::this_thread::sleep_for(500ms);
        EXPECT_GT(FrameOn(OutputShot(), monitors[1]), before + 5) << "the output not covered stood still";
    };
    const auto uncover = [&] {
        kill(over.pid, SIGTERM);
        EXPECT_EQ(WaitForExit(over, 3s), 0);
        std::remove(over.errorsPath.c_str());
    };
    ExpectCoveredStandsStill(OutputShot(), covered, cover, uncover);
    ExpectEndsOnSigtermWithEveryAnimation(wallpaper);
    std::remove(wallpaper.errorsPath.c_str());
}

// --- X11 ---------------------------------------------------------------------------------------

TEST(PavoWallpaperOnX11, EveryMonitorItsOwnAnimationBelowOtherWindows) {
    XServer server;
    const std::vector<MonitorPlace> places = {{0, 0, 800, 600, true}, {800, 0, 640, 480, false}};
    if (!StartDummyXServer(server, places)) {
        StopXServer(server);
        GTEST_SKIP() << "needs root and Xorg's dummy driver (xserver-xorg-video-dummy)";
    }
    // A window mapped before the wallpaper stays above it, with no window manager to keep it so.
    Display* d = server.connection;
    const Window before = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 40, 30, 0, 0, 0x3366CC);
    XMapWindow(d, before);
    XSync(d, False);
    Child wallpaper =
        Spawn({PAVO_PATH, "--wallpaper"}, {"DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY=" + server.display},
              {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
    ASSERT_GT(wallpaper.pid, 0);
    const auto pixelAt = [&server](int x, int y) {
        const std::vector<uint8_t> shot = Screenshot(server);
        const uint8_t* p = shot.data() + size_t(server.height - 1 - y) * DibRowLength(server.width) + size_t(x) * 3;
        return p[0] | p[1] << 8 | p[2] << 16;
    };
    const ShotFn screen = [&server](const Monitor& m, int& w, int& h, int& x, int& y) {
        w = server.width;
        h = server.height;
        x = m.x;
        y = m.y;
        return Screenshot(server);
    };
    const std::vector<Monitor> monitors = {{"the primary", 0, 0, 800, 600}, {"the other", 800, 0, 640, 480}};
    ASSERT_NE(FrameOn(screen, monitors[1]), 0) << "no wallpaper; stderr: " << ReadErrors(wallpaper);
    std::this_thread::sleep_for(200ms);  // the primary's too
    EXPECT_EQ(pixelAt(120, 115), 0x3366CC) << "the window mapped before is below the wallpaper";
    XDestroyWindow(d, before);
    XSync(d, False);
    ExpectEachMonitorExact(screen, monitors);

    // A window of another program shows above it, and one over all of a monitor stops it there.
    Window other = 0;
    const auto cover = [&] {
        other = XCreateSimpleWindow(d, DefaultRootWindow(d), 800, 0, 640, 480, 0, 0, 0x3366CC);
        XMapWindow(d, other);
        XSync(d, False);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(pixelAt(1000, 240), 0x3366CC) << "the other window is below the wallpaper";
        EXPECT_NE(FrameOn(screen, monitors[0], 1s), 0) << "the primary's wallpaper stopped";
    };
    const auto uncover = [&] {
        XDestroyWindow(d, other);
        XSync(d, False);
    };
    ExpectCoveredStandsStill(screen, monitors[1], cover, uncover);

    // Keys do nothing; a monitor removed takes its animation with it.
    EXPECT_EQ(RunCommand({"xdotool", "key", "Escape", "Pause"}, {"DISPLAY=" + server.display}), 0);
    EXPECT_EQ(WaitForExit(wallpaper, 300ms), -1);
    EXPECT_EQ(AnimationsOf(wallpaper), 2);
    ASSERT_TRUE(PlaceMonitors(server, {places[0]}));
    RunCommand({"xrandr", "--query"}, {"DISPLAY=" + server.display});
    for (const auto until = Clock::now() + 5s; AnimationsOf(wallpaper) != 1 && Clock::now() < until;) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(AnimationsOf(wallpaper), 1) << "the removed monitor's animation is still there";
    ExpectEndsOnSigtermWithEveryAnimation(wallpaper);
    Stop(wallpaper);
    std::remove(wallpaper.errorsPath.c_str());
    StopXServer(server);
}

}  // namespace
