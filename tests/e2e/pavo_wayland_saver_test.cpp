// The saver on Wayland: over another program's full-screen window, on the primary output with
// the others black, and as swayidle runs it (the README's own line).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/wayland_fixture.h"
#include "tests/e2e/wayland_session.h"
#include "tests/support/pixels.h"

namespace {

using namespace std::chrono_literals;

// The saver goes on the overlay layer: above another program's full-screen window, with the
// keyboard its own, and the window is there as it was once pavo ends.
TEST_F(PavoOnWayland, SaverCoversAnotherProgramsFullScreenWindow) {
    ASSERT_TRUE(StartCompositor(compositor, 1280, 720, 1)) << ReadErrors(compositor.process);
    Child other = Spawn({"weston-fullscreen"}, CompositorEnv(compositor), {"DISPLAY"});
    ASSERT_GT(other.pid, 0);
    CompositorView otherView;
    for (const auto deadline = Clock::now() + 10s;
         Clock::now() < deadline && !FindView(compositor, other.pid, otherView);) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_GT(otherView.width, 0) << "weston-fullscreen shows no window: " << ReadErrors(other);
    const std::string criteria = "[pid=" + std::to_string(other.pid) + "]";
    ASSERT_EQ(RunCommand({"swaymsg", criteria, "fullscreen enable"}, CompositorEnv(compositor)), 0);
    for (const auto deadline = Clock::now() + 5s; Clock::now() < deadline && !otherView.fullscreen;) {
        std::this_thread::sleep_for(50ms);
        FindView(compositor, other.pid, otherView);
    }
    ASSERT_TRUE(otherView.fullscreen);

    std::vector<std::string> env = CompositorEnv(compositor);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    for (const std::string& e : SanitizerEnv()) env.push_back(e);
    program = Spawn({PAVO_PATH, "--saver"}, env, {"SDL_VIDEODRIVER", "DISPLAY"});
    int frame = 0;
    for (const auto deadline = Clock::now() + 10s; Clock::now() < deadline && frame == 0;) {
        std::this_thread::sleep_for(300ms);
        frame = FrameMatcher(1280, 720).Find(Screenshot(compositor), 2000);
    }
    EXPECT_NE(frame, 0) << "the output shows no exact frame over the full-screen window: " << ReadErrors(program);
    Keys({"Escape"});
    EXPECT_EQ(WaitForExit(program, 3s), 0) << "the keyboard was not the saver's";
    EXPECT_EQ(ReadErrors(program), "");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(WaitForExit(other, 0ms), -1) << "the other program ended";
    EXPECT_TRUE(FindView(compositor, other.pid, otherView) && otherView.fullscreen);
    Stop(other);
    std::remove(other.errorsPath.c_str());
}

// Whether output `name` (grim's) shows all black.
bool OutputBlack(Compositor& compositor, const char* name) {
    const std::string ppm = RunForOutput({"grim", "-o", name, "-t", "ppm", "-"}, CompositorEnv(compositor));
    int width = 0, height = 0, header = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d 255%n", &width, &height, &header) != 2 || width <= 0) return false;
    return ppm.find_first_not_of('\0', size_t(header) + 1) == std::string::npos;
}

// Two outputs, the first listed the primary: the saver draws exact frames there and covers the
// others black, on the overlay layer over a desktop that is not black, with an output that comes
// as it starts; an output added, moved, turned off and on again while it runs is followed, and
// Esc still ends it.
TEST_F(PavoOnWayland, SaverDrawsOnThePrimaryOutputAndCoversTheOthers) {
    ASSERT_TRUE(StartCompositor(compositor, 1280, 720, 1, 2,
                                "output HEADLESS-2 mode 800x600 position 1280 0\n"
                                "output * bg #3366cc solid_color\n"))
        << ReadErrors(compositor.process);
    std::vector<std::string> env = CompositorEnv(compositor);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    for (const std::string& e : SanitizerEnv()) env.push_back(e);
    program = Spawn({PAVO_PATH, "--saver"}, env, {"SDL_VIDEODRIVER", "DISPLAY"});
    // Every output but the primary black and the primary exact, within `timeout`.
    FrameMatcher primary(1280, 720);
    const auto expectCovered = [&](const std::vector<const char*>& others, std::chrono::seconds timeout) {
        bool othersBlack = false, primaryExact = false;
        for (const auto deadline = Clock::now() + timeout; Clock::now() < deadline && !(othersBlack && primaryExact);) {
            std::this_thread::sleep_for(300ms);
            othersBlack = std::all_of(others.begin(), others.end(),
                                      [&](const char* name) { return OutputBlack(compositor, name); });
            primaryExact = primaryExact || primary.Find(Screenshot(compositor, "HEADLESS-1"), 2000) != 0;
        }
        EXPECT_TRUE(othersBlack) << "an output other than the primary is not black";
        EXPECT_TRUE(primaryExact) << "no exact frame on the primary output: " << ReadErrors(program);
        EXPECT_EQ(WaitForExit(program, 0ms), -1) << "pavo ended: " << ReadErrors(program);
    };
    // An output comes while pavo starts up.
    ASSERT_EQ(RunCommand({"swaymsg", "create_output"}, CompositorEnv(compositor)), 0);
    expectCovered({"HEADLESS-2", "HEADLESS-3"}, 10s);

    const struct {
        const char* name;
        std::vector<std::string> command;
        std::vector<const char*> black;  // the outputs that must then be black
    } changes[] = {
        {"an output added", {"create_output"}, {"HEADLESS-2", "HEADLESS-3", "HEADLESS-4"}},
        {"the second moved below the primary",
         {"output", "HEADLESS-2", "position", "0", "720"},
         {"HEADLESS-2", "HEADLESS-3", "HEADLESS-4"}},
        {"the fourth turned off", {"output", "HEADLESS-4", "disable"}, {"HEADLESS-2", "HEADLESS-3"}},
        {"the fourth on again", {"output", "HEADLESS-4", "enable"}, {"HEADLESS-2", "HEADLESS-3", "HEADLESS-4"}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        std::vector<std::string> argv = {"swaymsg"};
        argv.insert(argv.end(), change.command.begin(), change.command.end());
        ASSERT_EQ(RunCommand(argv, CompositorEnv(compositor)), 0);
        expectCovered(change.black, 3s);
    }
    Keys({"Escape"});
    EXPECT_EQ(WaitForExit(program, 3s), 0);
    EXPECT_EQ(ReadErrors(program), "");
}

// The saver swayidle started (the newest pavo of this test's process tree) once it shows an
// exact frame over the whole output; 0 when none does in time.
pid_t WaitForSaverFrame(Compositor& compositor, std::chrono::seconds timeout) {
    for (const auto deadline = Clock::now() + timeout; Clock::now() < deadline;) {
        std::this_thread::sleep_for(300ms);
        const std::vector<pid_t> ours = DescendantsNamed(getpid(), "pavo");
        if (ours.empty()) continue;
        // A matcher of its own each time: one that searched a shot of the desktop has gone past
        // the frames to come.
        if (FrameMatcher(compositor.width, compositor.height).Find(Screenshot(compositor), 2000) != 0) {
            return ours.back();
        }
    }
    return 0;
}

// What people run on sway: `swayidle -w timeout N 'pavo --saver'`. pavo covers the output with
// exact frames on the overlay layer (not a window of sway's tree), and
// ends with status 0 when the user is back: a key, a move of the pointer, a button; a nudge of a
// pixel does not end it. The pointer is a virtual one of the test's: the headless seat has none.
TEST(PavoUnderSwayidle, SaverHoldsNoInhibitorAndEndsOnTheUsersReturn) {
    AdoptOrphans();  // swayidle's commands run detached from it
    const struct {
        const char* name;
        std::vector<std::string> pointerSteps;
        bool key;
    } returns[] = {
        {"a key", {}, true},
        {"a move of 30 points", {"wait", "300", "move", "30", "0", "wait", "300"}, false},
        {"a click", {"wait", "300", "click", "wait", "300"}, false},
    };
    for (const auto& back : returns) {
        SCOPED_TRACE(back.name);
        Compositor compositor;
        Child swayidle;
        pid_t saver = 0;
        std::string status;
        // One case; what it started is ended below however it returns.
        [&] {
            ASSERT_TRUE(StartCompositor(compositor, 1280, 720, 1)) << ReadErrors(compositor.process);
            status = compositor.runtimeDir + "-status";
            std::vector<std::string> env = CompositorEnv(compositor);
            env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
            for (const std::string& e : SanitizerEnv()) env.push_back(e);
            swayidle =
                Spawn({"swayidle", "-w", "timeout", "1", std::string(PAVO_PATH) + " --saver; echo $? > " + status}, env,
                      {"SDL_VIDEODRIVER", "DISPLAY"});
            ASSERT_GT(swayidle.pid, 0);
            saver = WaitForSaverFrame(compositor, 20s);
            ASSERT_GT(saver, 0) << "swayidle did not start pavo, or it shows no exact frame: " << ReadErrors(swayidle);
            // Once it runs, swayidle would only start it again on the next idle second.
            Stop(swayidle);
            CompositorView view;
            EXPECT_FALSE(FindView(compositor, saver, view)) << "a window in sway's tree, not the overlay layer";

            if (back.key) {
                EXPECT_TRUE(SendKeys(compositor, {"a"}));
            } else {
                ASSERT_EQ(RunCommand({VIRTUAL_POINTER_PATH, "wait", "300", "move", "1", "0", "wait", "300"},
                                     CompositorEnv(compositor)),
                          0);
                std::this_thread::sleep_for(300ms);
                EXPECT_EQ(kill(saver, 0), 0) << "a nudge of one point ended it";
                std::vector<std::string> argv = {VIRTUAL_POINTER_PATH};
                argv.insert(argv.end(), back.pointerSteps.begin(), back.pointerSteps.end());
                ASSERT_EQ(RunCommand(argv, CompositorEnv(compositor)), 0);
            }
            std::string written;
            for (const auto deadline = Clock::now() + 3s; Clock::now() < deadline && written.empty();) {
                std::this_thread::sleep_for(50ms);
                std::ifstream in(status);
                std::getline(in, written);
            }
            EXPECT_EQ(written, "0") << "pavo did not end with status 0";
        }();
        if (saver > 0 && kill(saver, 0) == 0) kill(saver, SIGKILL);
        Stop(swayidle);
        std::remove(swayidle.errorsPath.c_str());
        if (!status.empty()) std::remove(status.c_str());
        StopCompositor(compositor);
    }
}

// The swayidle line the README gives, word for word, and the man page gives the same. Run with
// shorter times and a file written in place of the lock: pavo shows exact frames after the first
// timeout, and the second timeout still comes while pavo runs.
TEST(PavoUnderSwayidle, TheReadmesLineShowsPavoAndStillLocksOnTime) {
    AdoptOrphans();
    const std::string readme = ReadFile(std::string(PAVO_SOURCE_DIR) + "/README.md");
    const size_t start = readme.find("`swayidle ");
    ASSERT_NE(start, std::string::npos) << "the README gives no swayidle line";
    std::string line = readme.substr(start + 1, readme.find('`', start + 1) - start - 1);
    std::string manual = ReadFile(std::string(PAVO_SOURCE_DIR) + "/packaging/pavo.6");
    for (size_t at = manual.find("\\-"); at != std::string::npos; at = manual.find("\\-", at)) manual.erase(at, 1);
    EXPECT_NE(manual.find(line), std::string::npos) << "the man page gives another line than the README's: " << line;

    const auto replace = [&line](const std::string& what, const std::string& with) {
        const size_t at = line.find(what);
        ASSERT_NE(at, std::string::npos) << what << " is not in " << line;
        line.replace(at, what.size(), with);
    };
    Compositor compositor;
    ASSERT_TRUE(StartCompositor(compositor, 1280, 720, 1)) << ReadErrors(compositor.process);
    const std::string locked = compositor.runtimeDir + "-locked";
    replace("timeout 300", "timeout 1");
    replace("timeout 600", "timeout 4");
    replace("'swaylock -f'", "'touch " + locked + "'");
    replace("'pavo ", std::string("'") + PAVO_PATH + " ");
    std::vector<std::string> env = CompositorEnv(compositor);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    for (const std::string& e : SanitizerEnv()) env.push_back(e);
    Child swayidle = Spawn({"sh", "-c", "exec " + line}, env, {"SDL_VIDEODRIVER", "DISPLAY"});
    ASSERT_GT(swayidle.pid, 0);
    const pid_t saver = WaitForSaverFrame(compositor, 20s);
    EXPECT_GT(saver, 0) << "swayidle did not start pavo, or it shows no exact frame: " << ReadErrors(swayidle);
    if (saver > 0) {
        bool lockedInTime = false;
        for (const auto deadline = Clock::now() + 8s; Clock::now() < deadline && !lockedInTime;) {
            std::this_thread::sleep_for(100ms);
            lockedInTime = access(locked.c_str(), F_OK) == 0;
        }
        EXPECT_TRUE(lockedInTime) << "the lock did not come while pavo ran: " << line;
        EXPECT_EQ(kill(saver, 0), 0) << "pavo did not run until the lock";
    }
    Stop(swayidle);
    for (pid_t pid : DescendantsNamed(getpid(), "pavo")) kill(pid, SIGKILL);
    std::remove(swayidle.errorsPath.c_str());
    std::remove(locked.c_str());
    StopCompositor(compositor);
}

}  // namespace
