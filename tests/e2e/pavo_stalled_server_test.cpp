// A close signal while the X server has stopped answering: pavo waits on it inside SDL's calls,
// where its loop cannot take the signal, and must still end within a second or so, with the
// status the signal gives it anywhere else, in every mode that draws on X.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <thread>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace std::chrono_literals;

TEST(PavoOnAStalledServer, EndsOnSIGTERMWithinASecondInEveryMode) {
    // "ID" stands for a window of the test's, in hex.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool viaEnvironment;
        int status;
    } modes[] = {
        {"the full-screen run", {}, false, 0},
        {"--saver", {"--saver"}, false, 0},
        {"--root in XSCREENSAVER_WINDOW", {"--root"}, true, 128 + SIGTERM},
        {"--window-id", {"--window-id", "ID"}, false, 128 + SIGTERM},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        XServer server;
        ASSERT_TRUE(StartXServer(server, 640, 480));
        Display* d = server.connection;
        const Window given = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 320, 240, 0, 0, 0x3366CC);
        XMapWindow(d, given);
        XSync(d, False);
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", given);
        std::vector<std::string> argv = {PAVO_PATH};
        for (const std::string& argument : mode.arguments) argv.push_back(argument == "ID" ? hex : argument);
        std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY=" + server.display};
        if (mode.viaEnvironment) env.push_back(std::string("XSCREENSAVER_WINDOW=") + hex);
        Child program = Spawn(argv, env, {"SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW"});
        ASSERT_GT(program.pid, 0);
        std::this_thread::sleep_for(1500ms);  // well into its frames
        ASSERT_EQ(WaitForExit(program, 0ms), -1) << "ended early: " << ReadErrors(program);

        kill(server.process.pid, SIGSTOP);
        std::this_thread::sleep_for(300ms);  // its next present waits on the server
        kill(program.pid, SIGTERM);
        const Clock::time_point signalled = Clock::now();
        const int status = WaitForExit(program, 3s);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - signalled).count();
        kill(server.process.pid, SIGCONT);
        EXPECT_EQ(status, mode.status) << "-1: still running 3 s after SIGTERM";
        EXPECT_LT(ms, 2000) << "ended " << ms << " ms after SIGTERM";
        Stop(program);
        std::remove(program.errorsPath.c_str());
        StopXServer(server);
    }
}

}  // namespace
