// pavo.scr /s under Wine on several monitors of Xorg's dummy driver (as root): the animation on
// the primary and the others black, for each layout and as the monitors change.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/several_monitors.h"

namespace {

using namespace std::chrono_literals;

// pavo.scr /s on `server`, under a Wine server of its own: Wine takes the monitors as its server
// starts.
Child StartScreensaverOn(XServer& server) {
    RunCommand({"wineserver", "-k"}, WineEnv());
    std::vector<std::string> env = WineEnv();
    env.push_back("DISPLAY=" + server.display);
    return Spawn({PAVO_WINE, PAVO_SCR_PATH, "/s"}, env, {"WAYLAND_DISPLAY"});
}

void EndScreensaver(Child& program, XServer& server) {
    RunCommand({"wineserver", "-k"}, WineEnv());
    WaitForExit(program, 5s);
    Stop(program);
    std::remove(program.errorsPath.c_str());
    StopXServer(server);
}

// /s on several monitors (Xorg's dummy driver, as root): for each layout the animation is exact
// on the primary at its place and every other monitor is black.
TEST(PavoScreensaverUnderWineOnSeveralMonitors, DrawsOnThePrimaryAndBlacksOutTheOthers) {
    if (std::getenv("WINEPREFIX") == nullptr) GTEST_SKIP() << "no WINEPREFIX: run through scripts/test.sh";
    for (const MonitorLayout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        XServer server;
        if (!StartDummyXServer(server, layout.monitors)) {
            StopXServer(server);
            GTEST_SKIP() << "needs root and Xorg's dummy driver (xserver-xorg-video-dummy)";
        }
        Child program = StartScreensaverOn(server);
        EXPECT_NE(WaitForWindow(server, "pavo.scr", 30s), 0u) << ReadErrors(program);
        ExpectOnThePrimary(server, layout.monitors, true, 10s);
        EndScreensaver(program, server);
    }
}

// While /s runs: a monitor added, moved or removed, and the primary changed to another of its
// size, are followed, and pavo.scr runs on.
TEST(PavoScreensaverUnderWineOnSeveralMonitors, FollowsMonitorsAsTheyChange) {
    if (std::getenv("WINEPREFIX") == nullptr) GTEST_SKIP() << "no WINEPREFIX: run through scripts/test.sh";
    XServer server;
    if (!StartDummyXServer(server, kBeforeChanges)) {
        StopXServer(server);
        GTEST_SKIP() << "needs root and Xorg's dummy driver (xserver-xorg-video-dummy)";
    }
    Child program = StartScreensaverOn(server);
    ASSERT_NE(WaitForWindow(server, "pavo.scr", 30s), 0u) << ReadErrors(program);
    ExpectOnThePrimary(server, kBeforeChanges, true, 10s);
    for (const MonitorLayout& change : kChanges) {
        SCOPED_TRACE(change.name);
        ASSERT_TRUE(PlaceMonitors(server, change.monitors));
        ExpectOnThePrimary(server, change.monitors, true, 5s);
        EXPECT_EQ(WaitForExit(program, 0ms), -1) << "pavo.scr ended: " << ReadErrors(program);
    }
    EndScreensaver(program, server);
}

// Another monitor made the primary, of another size (Wine says nothing of it): the animation
// starts over at the new size on the new primary with the other black, and back again; a move
// of the pointer still ends it then.
TEST(PavoScreensaverUnderWineOnSeveralMonitors, StartsOverOnANewPrimaryOfAnotherSize) {
    if (std::getenv("WINEPREFIX") == nullptr) GTEST_SKIP() << "no WINEPREFIX: run through scripts/test.sh";
    const std::vector<MonitorPlace> left = {{0, 0, 1024, 768, true}, {1024, 0, 800, 600, false}};
    const std::vector<MonitorPlace> right = {{0, 0, 1024, 768, false}, {1024, 0, 800, 600, true}};
    XServer server;
    if (!StartDummyXServer(server, left)) {
        StopXServer(server);
        GTEST_SKIP() << "needs root and Xorg's dummy driver (xserver-xorg-video-dummy)";
    }
    Child program = StartScreensaverOn(server);
    ASSERT_NE(WaitForWindow(server, "pavo.scr", 30s), 0u) << ReadErrors(program);
    ExpectOnThePrimary(server, left, true, 10s);
    for (const auto& layout : {right, left}) {
        ASSERT_TRUE(PlaceMonitors(server, layout));
        ExpectOnThePrimary(server, layout, true, 5s);
        EXPECT_EQ(WaitForExit(program, 0ms), -1) << "pavo.scr ended: " << ReadErrors(program);
    }
    ASSERT_EQ(RunCommand({"xdotool", "mousemove_relative", "--", "60", "0"}, {"DISPLAY=" + server.display}), 0);
    EXPECT_EQ(WaitForExit(program, 5s), 0) << "a move of the pointer did not end it";
    EndScreensaver(program, server);
}

// Swaps of the primary in quick succession (Wine moves the monitors' origin with each, and tells
// pavo of none): a change of monitors is no move of the pointer, and never ends the saver. One
// run in four of twenty swaps a tenth of a second apart ended it, so the swaps are run a few
// times over.
TEST(PavoScreensaverUnderWineOnSeveralMonitors, FastSwapsOfThePrimaryNeverEndIt) {
    if (std::getenv("WINEPREFIX") == nullptr) GTEST_SKIP() << "no WINEPREFIX: run through scripts/test.sh";
    const std::vector<MonitorPlace> layout = {{0, 0, 1024, 768, true}, {1024, 0, 800, 600, false}};
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        XServer server;
        if (!StartDummyXServer(server, layout)) {
            StopXServer(server);
            GTEST_SKIP() << "needs root and Xorg's dummy driver (xserver-xorg-video-dummy)";
        }
        const std::vector<std::string> env = {"DISPLAY=" + server.display};
        Child program = StartScreensaverOn(server);
        ASSERT_NE(WaitForWindow(server, "pavo.scr", 30s), 0u) << ReadErrors(program);
        ExpectOnThePrimary(server, layout, true, 10s);
        for (int swap = 0; swap < 20; ++swap) {
            RunCommand({"xrandr", "--output", swap % 2 == 0 ? "DUMMY1" : "DUMMY0", "--primary"}, env);
            RunCommand({"xrandr", "--query"}, env);  // the dummy driver tells Wine only after a full query
            std::this_thread::sleep_for(100ms);
        }
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(WaitForExit(program, 0ms), -1) << "pavo.scr ended with no input; stderr: " << ReadErrors(program);
        EndScreensaver(program, server);
    }
}

}  // namespace
