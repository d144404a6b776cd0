// program_fixture.h - a pavo program (the Linux build, or the Windows build under Wine) running
// in its own Xvfb server, with what the end-to-end tests do to it: keys, screenshots matched to
// frames the core composes, frame rates, and how it ends.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "geometry/hypercube.h"
#include "render/render_frame.h"
#include "tests/e2e/x_session.h"
#include "tests/support/test_support.h"
#include "tests/support/pixels.h"

using Clock = std::chrono::steady_clock;

// How to start the program and recognise its window.
struct ProgramLaunch {
    std::vector<std::string> command;
    std::vector<std::string> env;       // added to the environment
    std::vector<std::string> unsetEnv;  // removed from it
    std::string windowClass;            // the X class of its window
};

// A screen size, as a test parameter.
struct ScreenCase {
    int width;
    int height;
};

inline void PrintTo(const ScreenCase& size, std::ostream* out) { *out << size.width << "x" << size.height; }

inline std::string ScreenCaseName(const testing::TestParamInfo<ScreenCase>& param) {
    return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
}

// Running the Windows build under Wine: the environment, and a clean start for each program (a
// desktop process left from another display cannot make windows on this one).
inline const std::vector<std::string>& WineEnv() {
    static const std::vector<std::string> env = {"WINEARCH=win64", "WINEDEBUG=-all",
                                                 "WINEDLLOVERRIDES=mscoree,mshtml="};
    return env;
}

// Composes frames 1, 2, ... on demand and finds the one a screenshot shows. Frames shown only
// move forward, so the search goes on from the last frame found.
// On a screen with fewer bits a channel, a frame is compared in the screen's own precision.
class FrameMatcher {
public:
    FrameMatcher(int32_t width, int32_t height, ChannelMasks masks = {}) : run_(width, height), masks_(masks) {
        RenderFrame();
    }

    // The number of the frame equal to `shot`, searching up to `lookahead` frames ahead; 0 if none.
    int Find(const std::vector<uint8_t>& shot, int lookahead = 5000) {
        return Search(lookahead, [&] { return Matches(shot); });
    }

    // The same for a window smaller than the frame: the window's `width` x `height` device
    // pixels at (x, y) from the top-left of a screenshot of `screenWidth` x `screenHeight` show
    // the frame's top-left corner, as a window shows a bitmap copied to its origin.
    int FindPart(const std::vector<uint8_t>& shot, int screenWidth, int screenHeight, int x, int y, int width,
                 int height, int lookahead = 5000) {
        return Search(lookahead, [&] { return MatchesPart(shot, screenWidth, screenHeight, x, y, width, height); });
    }

private:
    template <class MatchFn>
    int Search(int lookahead, MatchFn matches) {
        for (int tried = 0; tried <= lookahead; ++tried) {
            if (matches()) return frame_;
            AdvanceAngles();
            RenderFrame();
            ++frame_;
        }
        return 0;
    }

    bool MatchesPart(const std::vector<uint8_t>& shot, int screenWidth, int screenHeight, int x, int y, int width,
                     int height) const {
        const size_t shotRow = DibRowLength(screenWidth);
        if (x < 0 || y < 0 || x + width > screenWidth || y + height > screenHeight || width > frameBuffer.width ||
            height > frameBuffer.height || shot.size() != shotRow * static_cast<size_t>(screenHeight)) {
            return false;
        }
        const uint8_t mask[3] = {masks_.blue, masks_.green, masks_.red};
        for (int r = 0; r < height; ++r) {  // rows bottom-up in both
            const uint8_t* seen = shot.data() + (screenHeight - 1 - (y + r)) * shotRow + size_t(x) * 3;
            const uint8_t* drawn = run_.pixels.data() + (frameBuffer.height - 1 - r) * frameBuffer.rowLength;
            for (int i = 0; i < width * 3; ++i) {
                if (seen[i] != (drawn[i] & mask[i % 3])) return false;
            }
        }
        return true;
    }

    bool Matches(const std::vector<uint8_t>& shot) const {
        if (masks_.blue == 0xFF && masks_.green == 0xFF && masks_.red == 0xFF) return shot == run_.pixels;
        if (shot.size() != run_.pixels.size()) return false;
        const uint8_t mask[3] = {masks_.blue, masks_.green, masks_.red};
        const size_t rowLength = static_cast<size_t>(frameBuffer.rowLength);
        for (size_t i = 0; i < shot.size(); ++i) {
            // Row padding is zero in both.
            if (shot[i] != (run_.pixels[i] & mask[(i % rowLength) % 3])) return false;
        }
        return true;
    }

    RunFixture run_;
    ChannelMasks masks_;
    int frame_ = 1;
};

// Frames per second over `span`, from the frame numbers `frameNow` finds on screen at its ends.
template <class FrameNowFn>
double FramesPerSecond(std::chrono::milliseconds span, FrameNowFn frameNow) {
    const int first = frameNow();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(span);
    const int last = frameNow();
    return (last - first) / std::chrono::duration<double>(Clock::now() - start).count();
}

class ProgramFixture : public testing::Test {
protected:
    virtual ProgramLaunch Launch() const = 0;

    void StartAt(int width, int height, int depth = 24) {
        using namespace std::chrono_literals;
        ASSERT_TRUE(StartXServer(server, width, height, depth)) << "cannot start Xvfb";
        const ProgramLaunch launch = Launch();
        std::vector<std::string> env = launch.env;
        env.push_back("DISPLAY=" + server.display);
        program = Spawn(launch.command, env, launch.unsetEnv);
        ASSERT_GT(program.pid, 0);
        window = WaitForWindow(server, launch.windowClass.c_str(), 30s);
        ASSERT_NE(window, 0u) << "no " << launch.windowClass << " window appeared; stderr: " << ReadErrors(program);
        matcher = std::make_unique<FrameMatcher>(width, height, ScreenChannelMasks(server));
    }

    void TearDown() override {
        Stop(program);
        std::remove(program.errorsPath.c_str());
        StopXServer(server);
    }

    void Keys(std::vector<std::string> keys) {
        std::vector<std::string> argv = {"xdotool", "key", "--delay", "5"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        ASSERT_EQ(RunCommand(argv, {"DISPLAY=" + server.display}), 0);
        XSync(server.connection, False);
    }

    // The frame on screen now, found among the frames the core composes.
    int FrameNow() {
        const int frame = matcher->Find(Screenshot(server));
        EXPECT_NE(frame, 0) << "the screen shows no frame the core composes";
        return frame;
    }

    double FrameRate(std::chrono::milliseconds span) {
        return FramesPerSecond(span, [this] { return FrameNow(); });
    }

    int ExitStatusWithin(std::chrono::milliseconds timeout) { return WaitForExit(program, timeout); }

    // The program's window lies exactly over the width x height screen.
    void ExpectWindowCoversTheScreen(int width, int height) {
        const WindowGeometry geometry = GetGeometry(server, window);
        EXPECT_EQ(geometry.x, 0);
        EXPECT_EQ(geometry.y, 0);
        EXPECT_EQ(geometry.width, width);
        EXPECT_EQ(geometry.height, height);
    }

    // Pause holds the picture still (two screenshots a second apart are the same) and a second
    // Pause sets it moving again.
    void ExpectPauseFreezesAndResumes() {
        using namespace std::chrono_literals;
        Keys({"Pause"});
        std::this_thread::sleep_for(300ms);
        const std::vector<uint8_t> paused = Screenshot(server);
        std::this_thread::sleep_for(1s);
        EXPECT_TRUE(Screenshot(server) == paused) << "the picture moved while paused";
        Keys({"Pause"});
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(Screenshot(server) == paused) << "a second Pause did not resume";
    }

    // The keys and the frame rate: at start between `lowest` and `highest` frames a second
    // (measured over `span` after `settle`), Pause holding it still, and twenty Page Down (20 ms
    // to 40 ms between frames) bringing it to between `slowFrom` and `slowTo` times the start's.
    // Returns the two rates.
    std::pair<double, double> ExpectRatesFollowTheKeys(std::chrono::milliseconds settle, std::chrono::milliseconds span,
                                                       double lowest, double highest, double slowFrom, double slowTo) {
        using namespace std::chrono_literals;
        std::this_thread::sleep_for(settle);
        const double startRate = FrameRate(span);
        EXPECT_GT(startRate, lowest);
        EXPECT_LT(startRate, highest);
        ExpectPauseFreezesAndResumes();
        Keys(std::vector<std::string>(20, "Next"));
        std::this_thread::sleep_for(settle);
        const double slowRate = FrameRate(3s);
        EXPECT_GT(slowRate, startRate * slowFrom);
        EXPECT_LT(slowRate, startRate * slowTo);
        return {startRate, slowRate};
    }

    // For fixtures of the Windows build: false (and the test skipped) without a Wine prefix.
    bool StartWine() {
        if (std::getenv("WINEPREFIX") == nullptr) return false;
        RunCommand({"wineserver", "-k"}, WineEnv());
        return true;
    }

    void EndWine() {
        ProgramFixture::TearDown();
        RunCommand({"wineserver", "-k"}, WineEnv());
    }

    XServer server;
    Child program;
    Window window = 0;
    std::unique_ptr<FrameMatcher> matcher;
};

#ifdef PAVO_EXE_PATH
// Any program fixture, with the program being the Windows build under Wine; skipped when no
// Wine prefix is set up.
template <class Base>
class UnderWine : public Base {
protected:
    void SetUp() override {
        if (!this->StartWine()) GTEST_SKIP() << "no WINEPREFIX: run through scripts/test.sh";
    }
    void TearDown() override { this->EndWine(); }
    ProgramLaunch Launch() const override {
        return ProgramLaunch{{PAVO_WINE, PAVO_EXE_PATH}, WineEnv(), {}, "pavo.exe"};
    }
};
#endif
