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
        const int status = RunCommand({PAVO_WINE, PAVO_FRAMES_EXE_PATH, "--size", size, "--frames",
                                       std::to_string(frame), "--out", dir.string()},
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
    const WindowGeometry geometry = GetGeometry(server, window);
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, size.width);
    EXPECT_EQ(geometry.height, size.height);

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

INSTANTIATE_TEST_SUITE_P(Sizes, PavoUnderWineOnScreen,
                         testing::Values(ScreenCase{1024, 768}, ScreenCase{1920, 1080}),
                         ScreenCaseName);

TEST_F(PavoUnderWine, PauseFreezesAndResumesPageDownSlowsEscapeEnds) {
    ASSERT_NO_FATAL_FAILURE(StartAt(1024, 768));
    std::this_thread::sleep_for(500ms);
    const double startRate = FrameRate(3s);
    EXPECT_GT(startRate, 30.0);
    EXPECT_LT(startRate, 60.0);

    ExpectPauseFreezesAndResumes();

    Keys(std::vector<std::string>(20, "Next"));  // 20 ms -> 40 ms between frames
    std::this_thread::sleep_for(300ms);
    const double slowRate = FrameRate(3s);
    EXPECT_LT(slowRate, startRate * 0.75);
    std::printf("frame rates under Wine: %.1f/s at start, %.1f/s after 20 Page Down\n", startRate,
                slowRate);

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

}  // namespace
