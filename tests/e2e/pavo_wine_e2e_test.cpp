// The Windows build, pavo.exe, under Wine in a private Xvfb server: a real Win32 underneath
// the same host source. Its screen must equal, pixel for pixel, a frame that the Windows build
// of pavo-frames exports; Pause, Page Down and Esc must do what they do on Linux.
//
// Needs WINEPREFIX naming a prefix made by tests/e2e/wine-prefix.sh; skipped without one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class PavoUnderWine : public UnderWine<ProgramFixture> {
protected:
    // Frame k as the Windows build of pavo-frames exports it: the pixel bytes of its BMP.
    std::vector<uint8_t> ExportedFrame(int width, int height, int frame) {
        const fs::path dir = fs::temp_directory_path() / ("pavo-wine-frames-" + std::to_string(getpid()));
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const int status = RunCommand(
            {PAVO_WINE, PAVO_FRAMES_EXE_PATH, "--size", size, "--frames", std::to_string(frame), "--out", dir.string()},
            WineEnv());
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.bmp", frame);
        std::ifstream in(dir / name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        fs::remove_all(dir);
        if (status != 0 || bytes.size() < 54) return {};
        return std::vector<uint8_t>(bytes.begin() + 54, bytes.end());
    }
};

class PavoUnderWineOnScreen : public PavoUnderWine, public testing::WithParamInterface<ScreenCase> {};

TEST_P(PavoUnderWineOnScreen, CoversTheScreenAndShowsAFrameThatPavoFramesExeExports) {
    const ScreenCase size = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAt(size.width, size.height));
    ExpectWindowCoversTheScreen(size.width, size.height);

    std::this_thread::sleep_for(500ms);
    Keys({"Pause"});  // hold the picture still while it is compared
    std::this_thread::sleep_for(200ms);
    const std::vector<uint8_t> shot = Screenshot(server);
    const int frame = matcher->Find(shot);
    ASSERT_GT(frame, 1) << "the screen shows no frame the core composes";
    EXPECT_TRUE(ExportedFrame(size.width, size.height, frame) == shot)
        << "frame " << frame << " exported by pavo-frames.exe differs from the screen";

    Keys({"Escape"});
    EXPECT_EQ(ExitStatusWithin(5s), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PavoUnderWineOnScreen, testing::Values(ScreenCase{1024, 768}, ScreenCase{1920, 1080}),
                         ScreenCaseName);

TEST_F(PavoUnderWine, PauseFreezesAndResumesPageDownSlowsEscapeEnds) {
    ASSERT_NO_FATAL_FAILURE(StartAt(1024, 768));
    // Wine's timers are coarser: a wider band for the slowed rate.
    const auto [startRate, slowRate] = ExpectRatesFollowTheKeys(500ms, 3s, 30.0, 60.0, 0.0, 0.75);
    std::printf("frame rates under Wine: %.1f/s at start, %.1f/s after 20 Page Down\n", startRate, slowRate);

    Keys({"Escape"});
    EXPECT_EQ(ExitStatusWithin(5s), 0);
}

TEST_F(PavoUnderWine, WithoutADisplayEndsWithStatus1) {
    std::vector<std::string> env = WineEnv();
    Child lone = Spawn({PAVO_WINE, PAVO_EXE_PATH}, env, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(WaitForExit(lone, 60s), 1);
    Stop(lone);
    std::remove(lone.errorsPath.c_str());
}

// --- pavo.scr: the Windows screensaver protocol ----------------------------------------------

// A Unix path as a Windows program under Wine names it.
std::string WinePath(const std::string& path) {
    std::string windows = "Z:" + path;
    for (char& c : windows) c = c == '/' ? '\\' : c;
    return windows;
}

// The Windows build of pavo-frames has no PNG or GIF library: its help offers only what it can
// write, and every option the help names is one it takes.
TEST_F(PavoUnderWine, PavoFramesHelpOffersOnlyWhatTheBuildWrites) {
    const std::string help = RunForOutput({PAVO_WINE, PAVO_FRAMES_EXE_PATH, "--help"}, WineEnv());
    ASSERT_NE(help.find("--out DIR"), std::string::npos) << help;
    for (const char* missing : {"--gif", "--format", "png", "GIF"}) {
        EXPECT_EQ(help.find(missing), std::string::npos) << missing << " is offered:\n" << help;
    }
    const fs::path dir = fs::temp_directory_path() / ("pavo-wine-help-" + std::to_string(getpid()));
    EXPECT_EQ(RunCommand({PAVO_WINE, PAVO_FRAMES_EXE_PATH, "--size", "40x30", "--frames", "1-2", "--out",
                          WinePath(dir.string())},
                         WineEnv()),
              0);
    EXPECT_EQ(
        RunCommand({PAVO_WINE, PAVO_FRAMES_EXE_PATH, "--size", "40x30", "--frames", "1-2", "--hashes"}, WineEnv()), 0);
    EXPECT_TRUE(fs::exists(dir / "frame-000002.bmp"));
    fs::remove_all(dir);
}

class PavoScreensaverUnderWine : public PavoUnderWine {
protected:
    ProgramLaunch Launch() const override {
        return ProgramLaunch{{PAVO_WINE, PAVO_SCR_PATH, "/s"}, WineEnv(), {}, "pavo.scr"};
    }
    // Moves the pointer by (dx, dy) from where it is: right after Xvfb starts, a move to a place
    // may not take.
    void MovePointer(int dx, int dy) {
        ASSERT_EQ(RunCommand({"xdotool", "mousemove_relative", "--", std::to_string(dx), std::to_string(dy)},
                             {"DISPLAY=" + server.display}),
                  0);
    }
    void Click() { ASSERT_EQ(RunCommand({"xdotool", "click", "1"}, {"DISPLAY=" + server.display}), 0); }
};

// /s covers the screen with the animation, exactly as pavo-frames.exe exports its frames.
TEST_F(PavoScreensaverUnderWine, CoversTheScreenWithExactFrames) {
    ASSERT_NO_FATAL_FAILURE(StartAt(1024, 768));
    const WindowGeometry geometry = GetGeometry(server, window);
    EXPECT_EQ(geometry.width, 1024);
    EXPECT_EQ(geometry.height, 768);
    std::this_thread::sleep_for(500ms);
    // The animation cannot be paused here: take shots until one is caught between two paints.
    int frame = 0;
    std::vector<uint8_t> shot;
    for (int tries = 0; tries < 20 && frame == 0; ++tries) {
        shot = Screenshot(server);
        frame = matcher->Find(shot, 2000);
    }
    ASSERT_GT(frame, 1) << "the screen shows no frame the core composes";
    EXPECT_TRUE(ExportedFrame(1024, 768, frame) == shot) << "frame " << frame << " differs from pavo-frames.exe's";
    EXPECT_TRUE(PointerInvisible(server)) << "the pointer shows over the screensaver";
}

// Any key, any button, or the pointer moved more than a little ends it with status 0; a jitter
// of 2 pixels does not.
TEST_F(PavoScreensaverUnderWine, EndsOnAKeyAButtonOrAMoveButNotOnJitter) {
    const struct {
        const char* name;
        int move;
        bool click;
        const char* key;
    } enders[] = {{"key", 0, false, "a"}, {"button", 0, true, nullptr}, {"50-pixel move", 50, false, nullptr}};
    for (const auto& ender : enders) {
        SCOPED_TRACE(ender.name);
        ASSERT_NO_FATAL_FAILURE(StartAt(800, 600));
        std::this_thread::sleep_for(700ms);
        MovePointer(2, 0);
        MovePointer(0, -2);
        std::this_thread::sleep_for(700ms);
        EXPECT_EQ(ExitStatusWithin(0ms), -1) << "2 pixels of jitter ended it";
        if (ender.key != nullptr) Keys({ender.key});
        if (ender.click) Click();
        if (ender.move != 0) MovePointer(ender.move, 0);
        EXPECT_EQ(ExitStatusWithin(5s), 0);
        EndWine();
        ASSERT_TRUE(StartWine());
    }
}

// /c, and pavo.scr with no argument, show the settings dialog and end with 0 once it is
// dismissed, also when the owner named is not a window (it then stands on its own); /a ends at
// once; an argument that is none of the protocol's is a message and status 2.
TEST_F(PavoScreensaverUnderWine, SettingsPasswordAndBadArguments) {
    const struct {
        std::vector<std::string> arguments;
        bool box;
        int status;
    } cases[] = {{{"/c"}, true, 0},       {{}, true, 0},           {{"/c:0"}, true, 0},
                 {{"/c:12345"}, true, 0}, {{"/a", "0"}, false, 0}, {{"/x"}, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments[0]);
        ASSERT_TRUE(StartXServer(server, 800, 600));
        std::vector<std::string> argv = {PAVO_WINE, PAVO_SCR_PATH};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> env = WineEnv();
        env.push_back("DISPLAY=" + server.display);
        program = Spawn(argv, env);
        if (c.box) {
            window = WaitForWindow(server, "pavo.scr", 30s);
            EXPECT_NE(window, 0u) << "no message box";
            EXPECT_EQ(ExitStatusWithin(500ms), -1) << "ended before the box was dismissed";
            Keys({"Return"});
        }
        EXPECT_EQ(ExitStatusWithin(10s), c.status);
        EndWine();
        ASSERT_TRUE(StartWine());
    }
}

// The settings: /c's dialog changes the time between frames with the keyboard, OK stores it in
// the registry and Cancel stores nothing; /s then runs at the stored interval, and a value of
// the wrong type or out of range runs at the default 20 ms. Rates are counted from the frames on
// screen, against the default measured in the same test.
TEST_F(PavoScreensaverUnderWine, SettingsDialogStoresTheIntervalTheScreensaverRunsAt) {
    // Wine's reg, with no display: its Wine processes are ended after it, so that the program
    // that comes next starts them afresh on the test's display.
    const auto reg = [](const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {PAVO_WINE, "reg"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string out = RunForOutput(argv, WineEnv());
        RunCommand({"wineserver", "-k"}, WineEnv());
        return out;
    };
    const auto stored = [&reg] { return reg({"query", "HKCU\\Software\\pavo", "/v", "FrameInterval"}); };
    reg({"delete", "HKCU\\Software\\pavo", "/f"});
    const struct {
        const char* name;
        std::vector<std::string> keys;
        const char* expected;
    } edits[] = {
        {"20 presses of Right, then Enter for OK", {std::vector<std::string>(20, "Right")}, "0x28"},
        {"Home, then Escape for Cancel", {"Home", "Escape"}, "0x28"},
        {"Page Up, then Enter", {"Prior", "Return"}, "0x1e"},
        {"Defaults, then OK", {"alt+d", "Return"}, "0x14"},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        ASSERT_TRUE(StartXServer(server, 800, 600));
        std::vector<std::string> env = WineEnv();
        env.push_back("DISPLAY=" + server.display);
        program = Spawn({PAVO_WINE, PAVO_SCR_PATH, "/c"}, env);
        window = WaitForWindow(server, "pavo.scr", 30s);
        ASSERT_NE(window, 0u) << "no settings dialog";
        std::this_thread::sleep_for(300ms);
        std::vector<std::string> keys = edit.keys;
        if (keys.back() == "Right") keys.push_back("Return");
        Keys(keys);
        EXPECT_EQ(ExitStatusWithin(10s), 0);
        EXPECT_NE(stored().find("REG_DWORD    " + std::string(edit.expected)), std::string::npos) << stored();
        EndWine();
        ASSERT_TRUE(StartWine());
    }

    // A frame on screen, looking again until a shot falls between two paints.
    const auto frameSeen = [this] {
        for (int tries = 0; tries < 20; ++tries) {
            const int frame = matcher->Find(Screenshot(server), 2000);
            if (frame != 0) return frame;
        }
        ADD_FAILURE() << "the screen shows no frame the core composes";
        return 0;
    };
    const auto rateWith = [&](const std::vector<std::string>& value) {
        reg({"delete", "HKCU\\Software\\pavo", "/f"});
        if (!value.empty()) {
            std::vector<std::string> add = {"add", "HKCU\\Software\\pavo", "/v", "FrameInterval", "/f"};
            add.insert(add.end(), value.begin(), value.end());
            reg(add);
        }
        StartAt(800, 600);
        std::this_thread::sleep_for(500ms);
        const double rate = FramesPerSecond(3s, frameSeen);
        EndWine();
        StartWine();
        return rate;
    };
    const double byDefault = rateWith({});
    const struct {
        const char* name;
        std::vector<std::string> value;
        double low;
        double high;
    } runs[] = {
        {"40 ms stored", {"/t", "REG_DWORD", "/d", "40"}, 0.35, 0.65},
        {"a string", {"/t", "REG_SZ", "/d", "40"}, 0.8, 1.2},
        {"5000 ms, out of range", {"/t", "REG_DWORD", "/d", "5000"}, 0.8, 1.2},
    };
    std::printf("frames per second under Wine: %.1f by default", byDefault);
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const double rate = rateWith(run.value);
        std::printf(", %.1f with %s", rate, run.name);
        EXPECT_GT(rate, byDefault * run.low);
        EXPECT_LT(rate, byDefault * run.high);
    }
    std::printf("\n");
    reg({"delete", "HKCU\\Software\\pavo", "/f"});
}

// /p HWND: a child covering the given window's client area, visible, ended with that window.
// Wine shows nothing that a child window of another process draws, so the pixels are checked on
// Linux, where the same host code draws into a window the test makes (PavoInAWindow); here the
// settings window's stand-in checks the window itself.
TEST_F(PavoScreensaverUnderWine, PreviewIsAChildCoveringTheWindowAndEndsWithIt) {
    for (const auto& size : {std::pair{152, 112}, std::pair{400, 300}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        ASSERT_TRUE(StartXServer(server, 1024, 768));
        std::vector<std::string> env = WineEnv();
        env.push_back("DISPLAY=" + server.display);
        Child host = Spawn({PAVO_WINE, PAVO_PREVIEW_HOST_PATH, WinePath(PAVO_SCR_PATH), std::to_string(size.first),
                            std::to_string(size.second)},
                           env);
        EXPECT_EQ(WaitForExit(host, 90s), 0) << "the preview was not a visible child covering the client "
                                                "area, or did not end with status 0 with its window";
        Stop(host);
        std::remove(host.errorsPath.c_str());
        EndWine();
        ASSERT_TRUE(StartWine());
    }
}

// The settings program ends without destroying the window the preview is shown in: the preview
// sees that the program is gone and ends, instead of running on unseen.
TEST_F(PavoScreensaverUnderWine, PreviewEndsWhenItsWindowsProgramGoesAway) {
    AdoptOrphans();  // the preview outlives the program that started it
    ASSERT_TRUE(StartXServer(server, 1024, 768));
    std::vector<std::string> env = WineEnv();
    env.push_back("DISPLAY=" + server.display);
    Child host = Spawn({PAVO_WINE, PAVO_PREVIEW_HOST_PATH, WinePath(PAVO_SCR_PATH), "152", "112", "abandon"}, env);
    EXPECT_EQ(WaitForExit(host, 90s), 0) << "the preview's child did not appear";
    Stop(host);
    std::remove(host.errorsPath.c_str());
    bool ended = false;
    for (int tries = 0; tries < 100 && !ended; ++tries) {
        std::this_thread::sleep_for(100ms);
        ended = DescendantsRunning(getpid(), "pavo.scr /p").empty();
    }
    EXPECT_TRUE(ended) << "the preview runs on after its window's program ended";
}

}  // namespace
