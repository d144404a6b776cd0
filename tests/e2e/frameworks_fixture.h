// frameworks_fixture.h - what the tests of the real screensavers share: the unprivileged user
// they run the frameworks as, the screen's size, and reading pavo's frames and processes there.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/e2e/program_fixture.h"

inline constexpr int kNobody = 65534;
inline constexpr int kWidth = 800;
inline constexpr int kHeight = 600;

inline bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The first frame after frame `after` that the whole screen shows within `timeout`; 0 if none.
// Each look searches from frame 1: a framework may start pavo anew at any time. A look can come
// sooner than pavo's next frame, so a moving picture is one that shows a later frame in time.
inline int FrameOnScreen(XServer& server, std::chrono::milliseconds timeout, int after = 0) {
    const Clock::time_point deadline = Clock::now() + timeout;
    do {
        FrameMatcher matcher(server.width, server.height);
        const int frame = matcher.Find(Screenshot(server), 2000);
        if (frame > after) return frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (Clock::now() < deadline);
    return 0;
}

// The pavos this test started, however deep in a framework's processes, and those a framework
// left behind (the tests adopt orphans: AdoptOrphans).
inline std::vector<pid_t> OurPavos() { return DescendantsNamed(getpid(), "pavo"); }

// The session buses started on the test's behalf: libdbus's autolaunch runs dbus-daemon with
// --fork, so it ends up with the test too.
inline std::vector<pid_t> LaunchedBuses() { return DescendantsNamed(getpid(), "dbus-daemon"); }

inline bool EndsWithin(pid_t pid, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (kill(pid, 0) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

inline std::string CommandLineOf(pid_t pid) {
    std::string line = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : line) c = c == '\0' ? ' ' : c;
    return line.empty() ? line : line.substr(0, line.size() - 1);
}
