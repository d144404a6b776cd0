// pavo under the screensavers people run on X11: XScreenSaver's daemon and list, MATE's
// screensaver, and an idle daemon's `pavo --saver` with the X server's own idle clock.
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

#include "tests/e2e/program_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kNobody = 65534;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The first frame after frame `after` that the whole screen shows within `timeout`; 0 if none.
// Each look searches from frame 1: a framework may start pavo anew at any time. A look can come
// sooner than pavo's next frame, so a moving picture is one that shows a later frame in time.
int FrameOnScreen(XServer& server, std::chrono::milliseconds timeout, int after = 0) {
    const Clock::time_point deadline = Clock::now() + timeout;
    do {
        FrameMatcher matcher(server.width, server.height);
        const int frame = matcher.Find(Screenshot(server), 2000);
        if (frame > after) return frame;
        std::this_thread::sleep_for(100ms);
    } while (Clock::now() < deadline);
    return 0;
}

// The pavos this test started, however deep in a framework's processes, and those a framework
// left behind (the tests adopt orphans: AdoptOrphans).
std::vector<pid_t> OurPavos() { return DescendantsNamed(getpid(), "pavo"); }

// The session buses started on the test's behalf: libdbus's autolaunch runs dbus-daemon with
// --fork, so it ends up with the test too.
std::vector<pid_t> LaunchedBuses() { return DescendantsNamed(getpid(), "dbus-daemon"); }

bool EndsWithin(pid_t pid, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (kill(pid, 0) != 0) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::string CommandLineOf(pid_t pid) {
    std::string line = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : line) c = c == '\0' ? ' ' : c;
    return line.empty() ? line : line.substr(0, line.size() - 1);
}

// --- XScreenSaver ---------------------------------------------------------------------------

// A user of XScreenSaver's: a fresh home with pavo in its bin, and the commands run as that user
// (nobody, when the tests run as root) with nothing of the test's environment but the display.
class XScreenSaverUser : public testing::Test {
protected:
    void SetUp() override {
        AdoptOrphans();
        char dir[] = "/tmp/pavo-home-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home = dir;
        fs::create_directory(home + "/bin");
        fs::copy_file(PAVO_PATH, home + "/bin/pavo");
        uid = static_cast<int>(geteuid());
        if (uid == 0) {
            uid = kNobody;
            ASSERT_EQ(RunCommand({"chown", "-R", "65534:65534", home}, {}), 0);
        }
    }

    void TearDown() override {
        if (daemon.pid > 0) {
            RunCommand(As({"xscreensaver-command", "-exit"}), {});
            WaitForExit(daemon, 3s);
        }
        Stop(daemon);
        std::remove(daemon.errorsPath.c_str());
        for (pid_t pid : OurPavos()) kill(pid, SIGKILL);
        StopXServer(server);
        fs::remove_all(home);
    }

    std::vector<std::string> As(const std::vector<std::string>& command) const {
        std::vector<std::string> argv;
        if (geteuid() == 0) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        const std::vector<std::string> env = {"env", "-i", "PATH=" + home + "/bin:/usr/bin:/bin", "HOME=" + home,
                                              "DISPLAY=" + server.display};
        argv.insert(argv.end(), env.begin(), env.end());
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }

    std::string List() const { return home + "/.xscreensaver"; }

    // Starts the daemon as the user and has it run the list's first hack, once it answers.
    void StartDaemonOnTheFirstHack() {
        daemon = Spawn(As({"xscreensaver", "-no-splash", "-verbose"}), {});
        ASSERT_GT(daemon.pid, 0);
        bool selected = false;
        for (int tries = 0; tries < 100 && !selected; ++tries) {
            selected = RunCommand(As({"xscreensaver-command", "-select", "1"}), {}) == 0;
            if (!selected) std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(selected) << "the daemon did not answer; stderr: " << ReadErrors(daemon);
    }

    std::string home;
    int uid = 0;
    XServer server;
    Child daemon;
};

// A fresh account has no list: pavo writes the system's default one with itself first, and says
// so; asked again it changes nothing. Then the daemon runs pavo from that list in its own window,
// which pavo fills with exact frames, and -deactivate ends it.
TEST_F(XScreenSaverUser, ListAddsPavoOnceAndTheDaemonRunsItFromThere) {
    ASSERT_TRUE(StartXServer(server, kWidth, kHeight));
    EXPECT_EQ(RunForOutput(As({"pavo", "--add-to-xscreensaver"}), {}),
              "pavo: wrote " + List() + ", XScreenSaver's default list with pavo first\n");
    const std::string written = ReadFile(List());
    const size_t programs = written.find("\nprograms:");
    ASSERT_NE(programs, std::string::npos) << written;
    const size_t firstEntry = written.find('\n', programs + 1) + 1;
    EXPECT_EQ(written.substr(firstEntry, written.find('\n', firstEntry) - firstEntry),
              "\t\t\t\tpavo --root\t\t\t\t    \\n\\");
    // Every hack of the system's list is still there.
    const std::string defaults = ReadFile("/etc/X11/app-defaults/XScreenSaver");
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(written, "--root"), count(defaults, "--root") + 1);

    EXPECT_EQ(RunForOutput(As({"pavo", "--add-to-xscreensaver"}), {}),
              "pavo: pavo is in your XScreenSaver list already (" + List() + "); nothing changed\n");
    EXPECT_EQ(ReadFile(List()), written) << "a second run changed the list";

    const std::vector<pid_t> buses = LaunchedBuses();
    ASSERT_NO_FATAL_FAILURE(StartDaemonOnTheFirstHack());
    const int first = FrameOnScreen(server, 15s);
    EXPECT_NE(first, 0) << "the screen shows no frame of pavo's; daemon: " << ReadErrors(daemon);
    const std::vector<pid_t> hacks = OurPavos();
    ASSERT_EQ(hacks.size(), 1u);
    EXPECT_EQ(CommandLineOf(hacks[0]), "pavo --root") << "the list's command, as XScreenSaver runs it";
    EXPECT_NE(FrameOnScreen(server, 2s, first), 0) << "the picture does not move";
    EXPECT_EQ(LaunchedBuses(), buses) << "a session bus was started for pavo";

    ASSERT_EQ(RunCommand(As({"xscreensaver-command", "-deactivate"}), {}), 0);
    EXPECT_TRUE(EndsWithin(hacks[0], 5s)) << "-deactivate did not end pavo";
    // The daemon takes a hack it stopped that ends any way but killed by its SIGTERM for a fault.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(ReadErrors(daemon).find("exited abnormally"), std::string::npos) << ReadErrors(daemon);
}

// On two monitors (Xorg's dummy driver, as root) the daemon makes a window on each and runs a
// pavo in each: both fill their monitor with exact frames of its size.
TEST_F(XScreenSaverUser, TheDaemonRunsAnExactPavoOnEachMonitor) {
    const std::vector<MonitorPlace> monitors = {{0, 0, 800, 600, false}, {800, 0, 640, 480, true}};
    if (!StartDummyXServer(server, monitors)) GTEST_SKIP() << "needs root and Xorg's dummy driver";
    ASSERT_EQ(RunCommand(As({"pavo", "--add-to-xscreensaver"}), {}), 0);
    ASSERT_NO_FATAL_FAILURE(StartDaemonOnTheFirstHack());
    bool exact[2] = {false, false};
    for (const auto deadline = Clock::now() + 15s; Clock::now() < deadline && !(exact[0] && exact[1]);) {
        std::this_thread::sleep_for(200ms);
        const std::vector<uint8_t> shot = Screenshot(server);
        for (size_t i = 0; i < monitors.size(); ++i) {
            const MonitorPlace& m = monitors[i];
            exact[i] = exact[i] ||
                       FrameMatcher(m.width, m.height)
                               .FindPart(shot, server.width, server.height, m.x, m.y, m.width, m.height, 2000) != 0;
        }
    }
    EXPECT_TRUE(exact[0]) << "no exact frame on the first monitor; daemon: " << ReadErrors(daemon);
    EXPECT_TRUE(exact[1]) << "no exact frame on the second monitor";
    EXPECT_EQ(OurPavos().size(), 2u) << "a pavo for each monitor";
}

// A list the user has: one line goes in at the top of its programs, the rest stays as it was, and
// the old file is kept beside it.
TEST_F(XScreenSaverUser, AnExistingListGainsOneLineAndKeepsABackup) {
    const std::string old =
        "# XScreenSaver Preferences File\n"
        "mode:\t\tone\n"
        "selected:\t3\n"
        "programs:\t\t\t\t\t\t\t      \\\n"
        "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
        "-\t\t\t\tdeco --root\t\t\t\t    \\n\\\n"
        "\t\t\t\tattraction --root\t\t\t    \\n\\\n"
        "\n\n"
        "pointerHysteresis:\t10\n";
    ASSERT_TRUE(WriteFile(List(), old));
    if (geteuid() == 0) {
        ASSERT_EQ(RunCommand({"chown", "65534:65534", List()}, {}), 0);
    }
    EXPECT_EQ(RunForOutput(As({"pavo", "-add-to-xscreensaver"}), {}),
              "pavo: added pavo first to the programs of " + List() + " (the old file is " + List() + ".bak)\n");
    // The chosen hack, attraction at 3, is at 4 now: selected: follows it.
    std::string expected = old;
    expected.replace(expected.find("selected:\t3"), 11, "selected:\t4");
    const std::string programsLine = "programs:\t\t\t\t\t\t\t      \\\n";
    const size_t at = expected.find(programsLine) + programsLine.size();
    EXPECT_EQ(ReadFile(List()), expected.insert(at, "\t\t\t\tpavo --root\t\t\t\t    \\n\\\n"));
    EXPECT_EQ(ReadFile(List() + ".bak"), old);
    // Run again, it changes nothing, the backup included.
    const std::string added = ReadFile(List());
    EXPECT_EQ(RunForOutput(As({"pavo", "--add-to-xscreensaver"}), {}),
              "pavo: pavo is in your XScreenSaver list already (" + List() + "); nothing changed\n");
    EXPECT_EQ(ReadFile(List()), added);
    EXPECT_EQ(ReadFile(List() + ".bak"), old) << "the backup no longer holds the user's own file";
}

// What the command says, and leaves, for lists it must refuse or mend.
TEST_F(XScreenSaverUser, TheCommandRefusesWhatItCannotEditAndEnablesADisabledPavo) {
    const std::string usual = "mode:\tone\nprograms:\t\\\n\t\tmaze --root \\n\\\n\t\tdeco --root \\n\n";
    const struct {
        const char* name;
        std::string file;
        mode_t mode;
        std::string said;   // with FILE for the list's path
        std::string after;  // "" when unchanged
    } cases[] = {
        {"a read-only file", usual, 0444, "pavo: FILE is read-only; nothing changed\nstatus 1\n", ""},
        {"a blank after a backslash", "programs:\t\\ \n\t\tmaze --root \\n\n", 0644,
         "pavo: FILE: line 1 has a blank after its backslash, so XScreenSaver ends its programs there; remove the "
         "blank and run this again; nothing changed\nstatus 1\n",
         ""},
        {"a disabled pavo", "programs:\t\\\n- pavo --root \\n\\\n  maze --root \\n\n", 0644,
         "pavo: enabled pavo in the programs of FILE (the old file is FILE.bak)\nstatus 0\n",
         "programs:\t\\\n pavo --root \\n\\\n  maze --root \\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(List() + ".bak");
        ASSERT_TRUE(WriteFile(List(), c.file));
        ASSERT_EQ(chmod(List().c_str(), c.mode), 0);
        if (geteuid() == 0) {
            ASSERT_EQ(RunCommand({"chown", "65534:65534", List()}, {}), 0);
        }
        std::string said = c.said;
        for (size_t at = said.find("FILE"); at != std::string::npos; at = said.find("FILE", at)) {
            said.replace(at, 4, List());
        }
        EXPECT_EQ(RunForOutput(As({"sh", "-c", "pavo --add-to-xscreensaver 2>&1; echo status $?"}), {}), said);
        EXPECT_EQ(ReadFile(List()), c.after.empty() ? c.file : c.after);
        EXPECT_EQ(fs::exists(List() + ".bak"), !c.after.empty());
        chmod(List().c_str(), 0644);
    }
}

// What the daemon runs once pavo has added itself to lists people have: the hack chosen in
// "Only One Screen Saver" mode stays the one that runs, and pavo is in the list XScreenSaver reads
// (the last of two; a plain `programs:`, where the user wrote `*programs:`). The other hacks are
// stand-ins that run under their names until the daemon ends them.
TEST_F(XScreenSaverUser, TheDaemonRunsTheListAsPavoLeftIt) {
    for (const char* hack : {"maze", "deco", "greynetic", "attraction"}) {
        const std::string path = home + "/bin/" + hack;
        ASSERT_TRUE(WriteFile(path, "#!/bin/sh\nwhile :; do sleep 1; done\n"));
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }
    if (geteuid() == 0) {
        ASSERT_EQ(RunCommand({"chown", "-R", "65534:65534", home}, {}), 0);
    }
    const std::string list = "\t\tmaze --root \\n\\\n\t\tdeco --root \\n\\\n\t\tgreynetic --root \\n\n";
    const struct {
        const char* name;
        std::string file;
        std::string command;
        const char* runs;
    } cases[] = {
        {"the chosen hack", "mode: one\nselected: 2\nprograms:\t\\\n" + list, "-activate", "greynetic"},
        {"the last of two lists", "programs: attraction --root\nprograms:\t\\\n" + list, "-select", "pavo"},
        {"a resource class", "*programs:\t\\\n" + list, "-select", "pavo"},
    };
    ASSERT_TRUE(StartXServer(server, 320, 240));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(List(), c.file));
        if (geteuid() == 0) {
            ASSERT_EQ(RunCommand({"chown", "65534:65534", List()}, {}), 0);
        }
        ASSERT_EQ(RunCommand(As({"pavo", "--add-to-xscreensaver"}), {}), 0);
        daemon = Spawn(As({"xscreensaver", "-no-splash"}), {});
        ASSERT_GT(daemon.pid, 0);
        std::vector<std::string> command = {"xscreensaver-command", c.command};
        if (c.command == "-select") command.push_back("1");
        bool answered = false;
        for (int tries = 0; tries < 100 && !answered; ++tries) {
            answered = RunCommand(As(command), {}) == 0;
            if (!answered) std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(answered) << "the daemon did not answer; stderr: " << ReadErrors(daemon);
        bool runs = false;
        for (int tries = 0; tries < 150 && !runs; ++tries) {
            runs = !DescendantsNamed(daemon.pid, c.runs).empty();
            if (!runs) std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(runs) << "the daemon did not run " << c.runs << " from:\n" << ReadFile(List());
        for (const char* hack : {"pavo", "maze", "deco", "greynetic", "attraction"}) {
            for (pid_t pid : DescendantsNamed(daemon.pid, hack)) kill(pid, SIGKILL);
        }
        RunCommand(As({"xscreensaver-command", "-exit"}), {});
        WaitForExit(daemon, 3s);
        Stop(daemon);
    }
}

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
