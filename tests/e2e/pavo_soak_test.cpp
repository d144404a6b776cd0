// Soak and key storm: the real program at 1920x1080 for a couple of minutes under a storm of
// key presses (Pause, Page Up and Page Down in long runs, letters, digits, function keys, Alt
// combinations other than Alt+F4), then Esc. It must end with status 0 and nothing on stderr
// (in the sanitizer build, no report), and its resident memory must not grow.
//
// PAVO_SOAK_SECONDS sets the length (default 120). The Linux program runs in the sanitizer
// build's tests; pavo.exe under Wine where a Wine prefix is set up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr int kKeyCount = 2000;

int SoakSeconds() {
    const char* text = std::getenv("PAVO_SOAK_SECONDS");
    return text ? std::max(10, std::atoi(text)) : 120;
}

// The storm, fixed by its seed so a failure can be repeated.
std::vector<std::string> StormKeys() {
    std::mt19937 random(20261222);
    const std::vector<std::string> single = {
        "a",      "b",      "q",      "z",       "m",          "1",         "7",       "space",
        "Return", "Tab",    "Left",   "Up",      "Home",       "F1",        "F2",      "F3",
        "F4",     "F5",     "F9",     "F10",     "F12",        "Insert",    "Delete",  "alt+a",
        "alt+x",  "alt+F1", "alt+F5", "alt+F10", "alt+Return", "alt+space", "shift+a", "ctrl+q"};
    std::vector<std::string> keys;
    while (keys.size() < kKeyCount) {
        const int kind = static_cast<int>(random() % 10);
        if (kind < 2) {  // a run of Page Up or Page Down
            const std::string key = kind == 0 ? "Prior" : "Next";
            const int run = 5 + static_cast<int>(random() % 40);
            for (int i = 0; i < run; ++i) keys.push_back(key);
        } else if (kind == 2) {
            const int run = 1 + static_cast<int>(random() % 3);
            for (int i = 0; i < run; ++i) keys.push_back("Pause");
        } else {
            keys.push_back(single[random() % single.size()]);
        }
    }
    keys.resize(kKeyCount);
    return keys;
}

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

class Soak : public ProgramFixture {
protected:
    // Sends the storm spread over the soak time; returns the resident memory sampled each second.
    std::vector<long> Storm() {
        const std::vector<std::string> keys = StormKeys();
        const int seconds = SoakSeconds();
        const size_t perSecond = (keys.size() + seconds - 1) / seconds;
        std::vector<long> resident;
        size_t next = 0;
        for (int second = 0; second < seconds; ++second) {
            const Clock::time_point start = Clock::now();
            std::vector<std::string> batch;
            for (size_t i = 0; i < perSecond && next < keys.size(); ++i) batch.push_back(keys[next++]);
            if (!batch.empty()) {
                std::vector<std::string> argv = {"xdotool", "key", "--delay", "20"};
                argv.insert(argv.end(), batch.begin(), batch.end());
                RunCommand(argv, {"DISPLAY=" + server.display});
            }
            resident.push_back(ResidentKiB(program.pid));
            EXPECT_EQ(WaitForExit(program, 0ms), -1) << "the program ended during the storm";
            if (HasFailure()) break;
            std::this_thread::sleep_until(start + 1s);
        }
        return resident;
    }
};

class LinuxSoak : public Soak {
protected:
    // In the sanitizer build, AddressSanitizer keeps freed memory out of use for a while (its
    // quarantine, 256 MiB by default), so the system libraries' small allocations would look
    // like growth; without the quarantine the memory figure is honest (use after free is still
    // caught for memory not yet reused).
    ProgramLaunch Launch() const override {
        return ProgramLaunch{
            {PAVO_PATH},
            {"DBUS_SESSION_BUS_ADDRESS=disabled:", "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:quarantine_size_mb=0"},
            {"SDL_VIDEODRIVER"},
            "PavoClass"};
    }
};

TEST_F(LinuxSoak, KeyStormThenEscapeEndsCleanlyAndMemoryStaysFlat) {
    ASSERT_NO_FATAL_FAILURE(StartAt(1920, 1080));
    const std::vector<long> resident = Storm();
    ASSERT_FALSE(HasFailure());
    Keys({"Escape"});
    EXPECT_EQ(ExitStatusWithin(10s), 0);
    const std::string errors = ReadErrors(program);
    EXPECT_EQ(errors, "") << "stderr should be empty (a sanitizer report lands there)";

    const size_t span = std::min<size_t>(30, resident.size() / 3);
    const long firstMax = *std::max_element(resident.begin(), resident.begin() + long(span));
    const long lastMax = *std::max_element(resident.end() - long(span), resident.end());
    std::printf("resident memory: at most %ld KiB over the first %zu s, %ld KiB over the last %zu s\n", firstMax, span,
                lastMax, span);
    EXPECT_LE(lastMax, firstMax + 1024) << "resident memory grew during the soak";
}

#ifdef PAVO_EXE_PATH
class WineSoak : public UnderWine<Soak> {};

TEST_F(WineSoak, KeyStormThenEscapeEndsWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(StartAt(1920, 1080));
    Storm();
    ASSERT_FALSE(HasFailure());
    Keys({"Escape"});
    EXPECT_EQ(ExitStatusWithin(10s), 0);
}
#endif

}  // namespace
