// pavo under XScreenSaver on X11: its daemon and its list (MATE's screensaver and the X server's
// idle clock are pavo_desktop_savers_test.cpp's).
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

}  // namespace
