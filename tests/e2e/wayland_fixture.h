// wayland_fixture.h - pavo on a private headless compositor, for the Wayland tests: the outputs
// they run on, and a fixture that starts the compositor and pavo and reads its frames.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/wayland_session.h"

struct OutputCase {
    int width;  // device pixels
    int height;
    double scale;
};

inline void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " at scale " << c.scale;
}

inline std::string OutputCaseName(const testing::TestParamInfo<OutputCase>& param) {
    return std::to_string(param.param.width) + "x" + std::to_string(param.param.height) + "_scale" +
           std::to_string(static_cast<int>(param.param.scale * 100)) + "percent";
}

// Under AddressSanitizer: the full unwinder, as for every other test of the program, so that a
// leak names the code it came from (lsan.supp lets through only what system libraries keep).
inline std::vector<std::string> SanitizerEnv() {
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    return {std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") + ":fast_unwind_on_malloc=0"};
#else
    return {};
#endif
}

class PavoOnWayland : public testing::Test {
protected:
    // Starts the compositor and pavo on it; `extraEnv` goes to pavo's environment.
    void StartAt(const OutputCase& output, const std::vector<std::string>& extraEnv = {}) {
        ASSERT_TRUE(StartCompositor(compositor, output.width, output.height, output.scale))
            << "cannot start sway headless: " << ReadErrors(compositor.process);
        ASSERT_NO_FATAL_FAILURE(StartProgram(output, extraEnv));
    }

    // pavo on the running compositor, once its window is there.
    void StartProgram(const OutputCase& output, const std::vector<std::string>& extraEnv = {}) {
        using namespace std::chrono_literals;
        std::vector<std::string> env = CompositorEnv(compositor);
        env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        const std::vector<std::string> sanitizer = SanitizerEnv();
        env.insert(env.end(), sanitizer.begin(), sanitizer.end());
        program = Spawn({PAVO_PATH}, env, {"SDL_VIDEODRIVER", "DISPLAY"});
        ASSERT_GT(program.pid, 0);
        matcher = std::make_unique<FrameMatcher>(output.width, output.height);
        view = CompositorView{};
        const auto deadline = Clock::now() + 20s;
        while (!FindView(compositor, program.pid, view) && Clock::now() < deadline) {
            ASSERT_EQ(WaitForExit(program, 0ms), -1) << "pavo ended: " << ReadErrors(program);
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(view.width > 0) << "pavo's window did not appear; stderr: " << ReadErrors(program);
        std::this_thread::sleep_for(300ms);
    }

    void TearDown() override {
        Stop(program);
        std::remove(program.errorsPath.c_str());
        StopCompositor(compositor);
    }

    int FrameNow() {
        const int frame = matcher->Find(Screenshot(compositor));
        EXPECT_NE(frame, 0) << "the output shows no frame the core composes at its size";
        return frame;
    }

    double FrameRate(std::chrono::milliseconds span) {
        return FramesPerSecond(span, [this] { return FrameNow(); });
    }

    void Keys(const std::vector<std::string>& keys) { ASSERT_TRUE(SendKeys(compositor, keys)); }

    Compositor compositor;
    Child program;
    CompositorView view;
    std::unique_ptr<FrameMatcher> matcher;
};

class PavoOnWaylandOutput : public PavoOnWayland, public testing::WithParamInterface<OutputCase> {};
