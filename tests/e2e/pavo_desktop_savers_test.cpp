// pavo under the other screensavers people run on X11: MATE's screensaver, and an idle daemon's
// `pavo --saver` with the X server's own idle clock.
//
// Each test drives the real program of its framework in a private Xvfb server and reads the
// screen byte for byte against frames the core composes. XScreenSaver refuses to run hacks as
// root, so as root its daemon, its commands and pavo run as nobody, in a home of their own.
#include <gtest/gtest.h>

#include <X11/extensions/scrnsaver.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/e2e/frameworks_fixture.h"
#include "tests/e2e/program_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// --- MATE -------------------------------------------------------------------------------------

// mate-screensaver in a session bus of its own, pavo's installed theme chosen with gsettings.
// MATE runs a theme's command only from its own folders and XScreenSaver's, never from PATH: the
// test puts pavo in /usr/libexec/xscreensaver inside a mount namespace of its own, so nothing of
// the machine changes. The entry is the installed one, from `cmake --install`.
// The entry MATE runs: the installed one, or the user's copy of it with another command (how the
// README says to give pavo a delay there).
struct MateCase {
    const char* name;
    const char* userCommand;  // nullptr: no copy of the user's
};

class MateScreensaver : public testing::TestWithParam<MateCase> {
protected:
    void TearDown() override {
        // The session lives in a namespace of its own processes: ending its first one ends them
        // all, the session bus and the accessibility bus MATE starts among them.
        Stop(mate);
        std::remove(mate.errorsPath.c_str());
        StopXServer(server);
        if (!home.empty()) fs::remove_all(home);
    }

    std::string home;
    XServer server;
    Child mate;
};

TEST_P(MateScreensaver, ActivateRunsPavoWhichCoversItsWindowWithExactFrames) {
    const bool root = geteuid() == 0;
    const std::vector<std::string> unshare = {"unshare", root ? "-m" : "-rm", "-p", "-f", "--kill-child"};
    std::vector<std::string> probe = unshare;
    probe.push_back("true");
    if (RunCommand(probe, {}) != 0) GTEST_SKIP() << "no mount and process namespaces can be made here";
    char dir[] = "/tmp/pavo-mate-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    home = dir;
    ASSERT_EQ(RunCommand({"cmake", "--install", PAVO_BUILD_DIR, "--prefix", home + "/usr"}, {}), 0);
    const char* userCommand = GetParam().userCommand;
    if (userCommand != nullptr) {
        const std::string entries = "/share/applications/screensavers/pavo.desktop";
        std::string entry = ReadFile(home + "/usr" + entries);
        const size_t exec = entry.find("\nExec=");
        ASSERT_NE(exec, std::string::npos) << entry;
        entry.replace(exec + 6, entry.find('\n', exec + 1) - exec - 6, userCommand);
        fs::create_directories(home + "/.local/share/applications/screensavers");
        ASSERT_TRUE(WriteFile(home + "/.local" + entries, entry));
    }
    fs::create_directory(home + "/hacks");
    fs::copy_file(PAVO_PATH, home + "/hacks/pavo");

    ASSERT_TRUE(StartXServer(server, kWidth, kHeight));
    // The root window in a colour of its own: MATE's window shows it, or its own background,
    // until pavo covers all of it.
    XSetWindowBackground(server.connection, DefaultRootWindow(server.connection), 0x3366CC);
    XClearWindow(server.connection, DefaultRootWindow(server.connection));
    XSync(server.connection, False);

    const std::string session = home + "/session.sh";
    ASSERT_TRUE(WriteFile(session,
                          "mount --bind \"$HOME/hacks\" /usr/libexec/xscreensaver || exit 1\n"
                          "exec dbus-run-session -- sh -c '\n"
                          "  gsettings set org.mate.screensaver mode single &&\n"
                          "  gsettings set org.mate.screensaver themes \"[\\\"screensavers-pavo\\\"]\" &&\n"
                          "  gsettings set org.mate.screensaver lock-enabled false &&\n"
                          "  echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"$HOME/bus\" &&\n"
                          "  exec mate-screensaver --no-daemon --debug >&2'\n"));
    AdoptOrphans();
    std::vector<std::string> argv = unshare;
    argv.insert(argv.end(), {"sh", session});
    mate = Spawn(argv,
                 {"HOME=" + home, "DISPLAY=" + server.display, "XDG_DATA_DIRS=" + home + "/usr/share:/usr/share",
                  "XDG_CURRENT_DESKTOP=MATE"},
                 {"DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME", "XDG_DATA_HOME"});
    ASSERT_GT(mate.pid, 0);
    std::string bus;
    for (int tries = 0; tries < 100 && bus.empty(); ++tries) {
        std::this_thread::sleep_for(100ms);
        bus = ReadFile(home + "/bus");
        if (!bus.empty()) bus.pop_back();
    }
    ASSERT_FALSE(bus.empty()) << ReadErrors(mate);
    const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + bus, "DISPLAY=" + server.display};
    bool activated = false;
    for (int tries = 0; tries < 100 && !activated; ++tries) {
        activated = RunCommand({"mate-screensaver-command", "--activate"}, env) == 0 &&
                    RunForOutput({"mate-screensaver-command", "--query"}, env).find(" active") != std::string::npos;
        if (!activated) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(activated);

    const int first = FrameOnScreen(server, 10s);
    EXPECT_NE(first, 0) << "the screen shows no frame of pavo's: something of before remains";
    const std::vector<pid_t> hacks = OurPavos();
    // MATE may start its job again while the screen settles: one pavo at least, and none left.
    ASSERT_GE(hacks.size(), 1u) << "MATE ran no pavo";
    EXPECT_NE(FrameOnScreen(server, 2s, first), 0) << "the picture does not move";

    EXPECT_EQ(RunCommand({"mate-screensaver-command", "--deactivate"}, env), 0);
    for (pid_t hack : hacks) EXPECT_TRUE(EndsWithin(hack, 5s)) << "--deactivate did not end pavo";
    RunCommand({"mate-screensaver-command", "--exit"}, env);
    WaitForExit(mate, 5s);
    const std::string log = ReadErrors(mate);  // complete once it has ended: its output is buffered
    const std::string command = userCommand != nullptr ? userCommand : "pavo --root";
    EXPECT_NE(log.find("Setting command for job: '" + command + "'"), std::string::npos)
        << "MATE did not take pavo's entry; its log:\n"
        << log;
}

INSTANTIATE_TEST_SUITE_P(Entries, MateScreensaver,
                         testing::Values(MateCase{"Installed", nullptr},
                                         MateCase{"UsersCopyWithADelay", "pavo --root --delay 40000"}),
                         [](const testing::TestParamInfo<MateCase>& entry) { return std::string(entry.param.name); });

// --- An idle daemon's screensaver on X11 ------------------------------------------------------

// `pavo --saver` as xss-lock or xautolock start it: full screen with exact frames, the X server
// left to count the user idle (its screen saver turns on, the idle time grows), and ended with
// status 0 by what a user does to come back, or by another program taking the focus, but not by
// a nudge of the mouse.
TEST(PavoSaverOnX, LetsTheServerGoIdleAndEndsOnTheUsersReturn) {
    AdoptOrphans();
    const struct {
        const char* name;
        std::vector<std::string> action;
    } returns[] = {
        {"a move of 20 pixels", {"mousemove_relative", "20", "0"}},
        {"a click", {"click", "1"}},
        {"a key", {"key", "a"}},
        {"another window taking the focus", {}},
    };
    for (const auto& back : returns) {
        SCOPED_TRACE(back.name);
        XServer server;
        ASSERT_TRUE(StartXServer(server, kWidth, kHeight));
        const std::vector<std::string> display = {"DISPLAY=" + server.display};
        ASSERT_EQ(RunCommand({"xset", "s", "3", "0"}, display), 0);
        const std::vector<pid_t> buses = LaunchedBuses();
        Child program = Spawn({PAVO_PATH, "--saver"}, display, {"SDL_VIDEODRIVER", "DBUS_SESSION_BUS_ADDRESS"});
        ASSERT_NE(WaitForWindow(server, "PavoClass", 10s), 0u) << ReadErrors(program);
        // Before the server's saver blanks the screen.
        EXPECT_NE(FrameOnScreen(server, 2s), 0) << "no exact frame on screen";

        std::this_thread::sleep_for(3500ms);
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        ASSERT_NE(info, nullptr);
        ASSERT_NE(XScreenSaverQueryInfo(server.connection, DefaultRootWindow(server.connection), info), 0);
        const unsigned long idle = info->idle;
        EXPECT_EQ(info->state, ScreenSaverOn) << "pavo kept the X screen saver off";
        EXPECT_GE(idle, 3000u) << "pavo reset the server's idle time";
        std::this_thread::sleep_for(500ms);
        XScreenSaverQueryInfo(server.connection, DefaultRootWindow(server.connection), info);
        EXPECT_GE(info->idle, idle + 400);
        XFree(info);

        ASSERT_EQ(RunCommand({"xdotool", "mousemove_relative", "2", "0"}, display), 0);
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(WaitForExit(program, 0ms), -1) << "a 2-pixel nudge ended it";
        if (back.action.empty()) {
            Display* d = server.connection;
            const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
            XMapRaised(d, other);
            XSync(d, False);
            std::this_thread::sleep_for(100ms);
            XSetInputFocus(d, other, RevertToParent, CurrentTime);
            XSync(d, False);
        } else {
            std::vector<std::string> argv = {"xdotool"};
            argv.insert(argv.end(), back.action.begin(), back.action.end());
            ASSERT_EQ(RunCommand(argv, display), 0);
        }
        EXPECT_EQ(WaitForExit(program, 3s), 0) << ReadErrors(program);
        EXPECT_EQ(ReadErrors(program), "");
        EXPECT_EQ(LaunchedBuses(), buses) << "a session bus was launched for pavo and outlives it";
        Stop(program);
        std::remove(program.errorsPath.c_str());
        StopXServer(server);
    }
}

}  // namespace
