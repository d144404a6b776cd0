// wallpapers_linux.cpp - RunWallpapers (platform_pieces.h) on Linux: one process a monitor, this
// program again with PAVO_WALLPAPER_MONITOR naming the monitor, each an animation of its own at
// its monitor's size. One process a window keeps every animation exactly the standalone run,
// with its module-level state and its one window, where several windows in one process would
// have needed every part of it made per window.
//
// The monitors are looked at as the display says they changed and a few times a second: a new
// one gets its animation, from frame 1; one gone takes its animation with it (which ends by
// itself too); one resized starts over inside its own process. SIGTERM or SIGINT ends them all,
// status 0. An animation that fails (its display lost among them) ends the rest: its one line is
// said, status 1. Each animation dies with this process (PR_SET_PDEATHSIG), so none outlives a
// wallpaper killed outright.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/platform_pieces.h"
#include "host/wallpaper.h"
#include "winapi/display/display.h"
#include "winapi/signals.h"

extern char** environ;

namespace {

constexpr int kLookEveryMs = 250;
constexpr auto kRetryAfter = std::chrono::seconds(1);  // an animation that ended with its monitor still there
constexpr auto kEndWithin = std::chrono::seconds(2);   // after SIGTERM, before SIGKILL

using Clock = std::chrono::steady_clock;

struct Animation {
    std::string monitor;
    pid_t pid = -1;
    int errors = -1;   // the read end of its standard error
    std::string said;  // what it wrote there, the last few KiB
    Clock::time_point started;
    bool ending = false;  // told to end: how it ends is no failure
};

// What an animation wrote on its standard error so far; kept short, a line or two is all it says.
void ReadErrors(Animation& animation) {
    char chunk[1024];
    ssize_t got = 0;
    while ((got = read(animation.errors, chunk, sizeof chunk)) > 0) {
        animation.said.append(chunk, static_cast<size_t>(got));
        if (animation.said.size() > 4096) animation.said.erase(0, animation.said.size() - 4096);
    }
}

// This program again, for one monitor: its arguments are the wallpaper's, its environment names
// the monitor. Everything it needs is made before the fork: the child only calls what is safe
// there, and execs.
bool Start(Animation& animation, const RunCommand& command) {
    std::vector<std::string> arguments = {"pavo", "--wallpaper"};
    if (command.frameIntervalMs >= 0) {
        arguments.push_back("--delay");
        arguments.push_back(std::to_string(int64_t(command.frameIntervalMs) * 1000));
    }
    std::vector<std::string> environment;
    const std::string prefix = std::string(kWallpaperMonitorVariable) + "=";
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) environment.emplace_back(*e);
    }
    environment.push_back(prefix + animation.monitor);
    std::vector<char*> argv, envp;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The program's own file, under its own name (as ps and pkill show it), not /proc/self/exe.
    char program[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return false;
    int errors[2] = {-1, -1};
    if (pipe2(errors, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(0);  // the wallpaper ended as this one began
        dup2(errors[1], STDERR_FILENO);
        execve(program, argv.data(), envp.data());
        _exit(127);
    }
    close(errors[1]);
    if (pid < 0) {
        close(errors[0]);
        return false;
    }
    fcntl(errors[0], F_SETFL, O_NONBLOCK);
    animation.pid = pid;
    animation.errors = errors[0];
    animation.said.clear();
    animation.started = Clock::now();
    animation.ending = false;
    return true;
}

// Whether the animation has ended; its status then.
bool Ended(Animation& animation, int& status) {
    int raw = 0;
    if (waitpid(animation.pid, &raw, WNOHANG) != animation.pid) return false;
    ReadErrors(animation);
    close(animation.errors);
    animation.errors = -1;
    animation.pid = -1;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
}

// SIGTERM to every animation still running, SIGKILL to any that has not ended a while later.
void EndAll(std::vector<Animation>& animations) {
    for (const Animation& a : animations) {
        if (a.pid > 0) kill(a.pid, SIGTERM);
    }
    const Clock::time_point until = Clock::now() + kEndWithin;
    for (Animation& a : animations) {
        int status = 0;
        while (a.pid > 0 && !Ended(a, status)) {
            if (Clock::now() >= until) {
                kill(a.pid, SIGKILL);
                waitpid(a.pid, nullptr, 0);
                a.pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (a.errors >= 0) close(a.errors);
        a.errors = -1;
    }
    animations.clear();
}

bool Listed(const std::vector<NamedMonitor>& monitors, const std::string& name) {
    for (const NamedMonitor& m : monitors) {
        if (m.name == name) return true;
    }
    return false;
}

}  // namespace

int RunWallpapers(const RunCommand& command) {
    if (!DisplayStart()) {
        std::fprintf(stderr, "pavo: no screen to draw on: %s\n", DisplayError());
        return 1;
    }
    std::vector<Animation> animations;  // one a monitor, running or waiting to start again
    for (;;) {
        if (TakeCloseSignal()) break;
        DisplayPump();
        DisplayEvent event;
        while (DisplayNextEvent(event)) {
        }  // only the monitors matter, and they are read anew below
        const std::vector<NamedMonitor> monitors = ListNamedMonitors();
        for (size_t i = 0; i < animations.size();) {
            Animation& a = animations[i];
            int status = 0;
            if (a.pid > 0) ReadErrors(a);
            if (a.pid > 0 && Ended(a, status) && status != 0 && !a.ending) {
                std::fputs(a.said.c_str(), stderr);
                if (a.said.empty())
                    std::fprintf(stderr, "pavo: the wallpaper on %s ended with status %d\n", a.monitor.c_str(), status);
                EndAll(animations);
                return 1;
            }
            if (!Listed(monitors, a.monitor)) {
                if (a.pid > 0 && !a.ending) kill(a.pid, SIGTERM);  // it sees its monitor gone too, and ends
                a.ending = true;
                if (a.pid < 0) {
                    animations.erase(animations.begin() + static_cast<ptrdiff_t>(i));
                    continue;
                }
            } else if (a.pid < 0 && Clock::now() - a.started >= kRetryAfter && !Start(a, command)) {
                std::fprintf(stderr, "pavo: cannot start the wallpaper on %s\n", a.monitor.c_str());
                EndAll(animations);
                return 1;
            }
            ++i;
        }
        for (const NamedMonitor& m : monitors) {
            bool running = false;
            for (const Animation& a : animations) running = running || a.monitor == m.name;
            if (running) continue;
            Animation a;
            a.monitor = m.name;
            if (!Start(a, command)) {
                std::fprintf(stderr, "pavo: cannot start the wallpaper on %s\n", m.name.c_str());
                EndAll(animations);
                return 1;
            }
            animations.push_back(a);
        }
        DisplayWait(kLookEveryMs, SignalPipeFd());
    }
    EndAll(animations);
    return 0;
}
