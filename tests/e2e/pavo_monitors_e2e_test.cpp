// The program on several monitors of Xorg's dummy driver (as root): the full-screen run on the
// primary, the saver over every monitor as they change, and the limits of what it covers.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/several_monitors.h"

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kQuietSdl = {"DBUS_SESSION_BUS_ADDRESS=disabled:"};

// --- Several monitors (Xorg's dummy driver, as root) ----------------------------------------

// --saver: the animation on the primary, at its place, and every other monitor black; the
// standalone run: the animation on the primary.
TEST(PavoOnSeveralMonitors, DrawsOnThePrimaryAndTheSaverBlacksOutTheOthers) {
    for (const MonitorLayout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        XServer server;
        if (!StartDummyXServer(server, layout.monitors)) {
            StopXServer(server);
            GTEST_SKIP() << "needs root and Xorg's dummy driver (xserver-xorg-video-dummy)";
        }
        for (const bool saver : {true, false}) {
            SCOPED_TRACE(saver ? "--saver" : "no argument");
            std::vector<std::string> argv = {PAVO_PATH};
            if (saver) argv.push_back("--saver");
            std::vector<std::string> env = kQuietSdl;
            env.push_back("DISPLAY=" + server.display);
            Child program = Spawn(argv, env, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
            EXPECT_NE(WaitForWindow(server, "PavoClass", 10s), 0u) << ReadErrors(program);
            ExpectOnThePrimary(server, layout.monitors, saver);
            kill(program.pid, SIGTERM);
            EXPECT_EQ(WaitForExit(program, 3s), 0) << ReadErrors(program);
            Stop(program);
            std::remove(program.errorsPath.c_str());
        }
        StopXServer(server);
    }
}

// While --saver runs: a monitor added, moved or removed, and the primary changed to another of
// its size, are followed within a second, and pavo runs on.
TEST(PavoOnSeveralMonitors, TheSaverFollowsMonitorsAsTheyChange) {
    XServer server;
    if (!StartDummyXServer(server, kBeforeChanges)) {
        StopXServer(server);
        GTEST_SKIP() << "needs root and Xorg's dummy driver (xserver-xorg-video-dummy)";
    }
    std::vector<std::string> env = kQuietSdl;
    env.push_back("DISPLAY=" + server.display);
    Child program = Spawn({PAVO_PATH, "--saver"}, env, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
    ASSERT_NE(WaitForWindow(server, "PavoClass", 10s), 0u) << ReadErrors(program);
    ExpectOnThePrimary(server, kBeforeChanges, true);
    for (const MonitorLayout& change : kChanges) {
        SCOPED_TRACE(change.name);
        ASSERT_TRUE(PlaceMonitors(server, change.monitors));
        ExpectOnThePrimary(server, change.monitors, true, 1500ms);
        EXPECT_EQ(WaitForExit(program, 0ms), -1) << "pavo ended: " << ReadErrors(program);
    }
    kill(program.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(program, 3s), 0) << ReadErrors(program);
    Stop(program);
    std::remove(program.errorsPath.c_str());
    StopXServer(server);
}

// Monitors RandR holds without an output (xrandr --setmonitor), as a desktop may declare them:
// one far off the screen and one of no size leave the saver running exact; more than it can
// cover end it, and keep it from starting, with one line and status 1.
TEST(PavoOnSeveralMonitors, TheSaverTakesOddMonitorsAndRefusesTooManyInOneLine) {
    const std::vector<MonitorPlace> monitors = {{0, 0, 800, 600, true}, {800, 0, 640, 480, false}};
    XServer server;
    if (!StartDummyXServer(server, monitors)) {
        StopXServer(server);
        GTEST_SKIP() << "needs root and Xorg's dummy driver (xserver-xorg-video-dummy)";
    }
    const std::vector<std::string> xEnv = {"DISPLAY=" + server.display};
    const auto declare = [&](const std::string& name, const std::string& geometry) {
        return RunCommand({"xrandr", "--setmonitor", name, geometry, "none"}, xEnv) == 0;
    };
    ASSERT_TRUE(declare("far", "640/0x480/0+30000+30000"));
    std::vector<std::string> env = kQuietSdl;
    env.push_back("DISPLAY=" + server.display);
    Child program = Spawn({PAVO_PATH, "--saver"}, env, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
    ASSERT_NE(WaitForWindow(server, "PavoClass", 10s), 0u) << ReadErrors(program);
    ExpectOnThePrimary(server, monitors, true);
    declare("empty", "0/0x0/0+100+100");  // taken or refused by the server: either way no harm
    ExpectOnThePrimary(server, monitors, true, 1500ms);
    EXPECT_EQ(WaitForExit(program, 0ms), -1) << "pavo ended: " << ReadErrors(program);

    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(declare("many" + std::to_string(i), "10/0x10/0+" + std::to_string(10 * i) + "+700"));
    const std::string listed = RunForOutput({"xrandr", "--listactivemonitors"}, xEnv);
    const int total = std::atoi(listed.c_str() + listed.find(':') + 1);
    ASSERT_GT(total, 64) << listed;
    const auto lineFor = [](int count) {
        return "pavo: there are " + std::to_string(count) + " monitors, and the screensaver can cover at most 64\n";
    };
    EXPECT_EQ(WaitForExit(program, 3s), 1);
    // The running saver ends at the first count past 64 it sees, which may come before the last
    // monitor was declared.
    const std::string said = ReadErrors(program);
    const int seen = std::atoi(said.c_str() + std::string("pavo: there are ").size());
    EXPECT_TRUE(seen > 64 && seen <= total) << said;
    EXPECT_EQ(said, lineFor(seen));
    Stop(program);
    std::remove(program.errorsPath.c_str());

    Child again = Spawn({PAVO_PATH, "--saver"}, env, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
    EXPECT_EQ(WaitForExit(again, 10s), 1);
    EXPECT_EQ(ReadErrors(again), lineFor(total));
    Stop(again);
    std::remove(again.errorsPath.c_str());
    StopXServer(server);
}

// Every output turned off: the display answers, and the line says that no monitor is lit
// rather than that it could not be reached.
TEST(PavoOnSeveralMonitors, EveryOutputOffIsOneLineThatSaysSo) {
    XServer server;
    if (!StartDummyXServer(server, {{0, 0, 800, 600, true}})) {
        StopXServer(server);
        GTEST_SKIP() << "needs root and Xorg's dummy driver (xserver-xorg-video-dummy)";
    }
    ASSERT_TRUE(PlaceMonitors(server, {}));
    std::vector<std::string> env = kQuietSdl;
    env.push_back("DISPLAY=" + server.display);
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--saver"}}) {
        std::vector<std::string> argv = {PAVO_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Child program = Spawn(argv, env, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
        EXPECT_EQ(WaitForExit(program, 10s), 1);
        EXPECT_EQ(ReadErrors(program), "pavo: no screen to draw on: the X display '" + server.display +
                                           "' has no monitor lit: every output is off\n");
        Stop(program);
        std::remove(program.errorsPath.c_str());
    }
    StopXServer(server);
}

}  // namespace
