// present_bench.cpp - the bitmap copy to the window image (StretchDIBits of consecutive frames at
// 1920x1080) against a memcpy of the window image's bytes: once as the program does it, copying
// the area each frame changed, and once copying every frame whole. Runs on SDL's dummy video
// driver, so only the copy is timed, not a display; between copies, untimed, the shown area is
// read out of the window image as a display server would, so that each copy finds the caches as
// it does in the running program.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/ratios.h"
#include "geometry/hypercube.h"
#include "raster/raster.h"
#include "render/render_frame.h"
#include "tests/support/test_support.h"
#include "winapi/winapi_sdl.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The window, made once.
struct PresentSetup {
    HWND hwnd = nullptr;
    BITMAPINFO info = {};
};

PresentSetup& Setup() {
    static PresentSetup setup = [] {
        PresentSetup s;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "PresentBench";
        RegisterClassA(&wc);
        s.hwnd = CreateWindowExA(0, "PresentBench", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        s.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        s.info.bmiHeader.biWidth = kWidth;
        s.info.bmiHeader.biHeight = kHeight;
        s.info.bmiHeader.biPlanes = 1;
        s.info.bmiHeader.biBitCount = 24;
        s.info.bmiHeader.biCompression = BI_RGB;
        return s;
    }();
    return setup;
}

void BenchStretchDIBits(benchmark::State& state, bool changedAreaOnly) {
    PresentSetup& s = Setup();
    if (s.hwnd == nullptr) {
        state.SkipWithError("no window on SDL's dummy driver");
        return;
    }
    RunFixture run(kWidth, kHeight);
    for (int i = 0; i < 100; ++i) AdvanceAngles();  // past the first frames' strokes to the centre
    InvalidateRect(s.hwnd, nullptr, FALSE);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(s.hwnd, &paint);
    SDL_Surface* surface = WinapiWindowImage(s.hwnd);
    std::vector<uint8_t> display(static_cast<size_t>(surface->pitch) * kHeight);
    for (auto _ : state) {
        state.PauseTiming();  // each copy shows the next frame, as in the program
        RenderFrame();
        AdvanceAngles();
        const FrameArea a = changedAreaOnly ? ChangedArea() : FrameArea{0, 0, kWidth, kHeight};
        const int w = a.right - a.left, h = a.top - a.bottom;
        state.ResumeTiming();
        StretchDIBits(dc, a.left, kHeight - a.top, w, h, a.left, a.bottom, w, h, run.pixels.data(),
                      &s.info, DIB_RGB_COLORS, SRCCOPY);
        benchmark::ClobberMemory();
        state.PauseTiming();
        // The display server then reads what was shown into its own frame buffer, as an X server
        // does with a shared-memory image, so the next copy finds the image where a display left it.
        for (int y = kHeight - a.top; y < kHeight - a.bottom; ++y) {
            const size_t at = static_cast<size_t>(y) * surface->pitch + static_cast<size_t>(a.left) * 4;
            std::memcpy(display.data() + at, static_cast<const uint8_t*>(surface->pixels) + at,
                        static_cast<size_t>(w) * 4);
        }
        benchmark::DoNotOptimize(display.data());
        state.ResumeTiming();
    }
    EndPaint(s.hwnd, &paint);
    state.counters["ns/pixel"] = benchmark::Counter(
        static_cast<double>(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

void BenchMemcpyWindowImage(benchmark::State& state) {
    PresentSetup& s = Setup();
    SDL_Surface* surface = s.hwnd ? WinapiWindowImage(s.hwnd) : nullptr;
    const size_t bytes = surface ? static_cast<size_t>(surface->pitch) * kHeight : size_t(kWidth) * 4 * kHeight;
    std::vector<uint8_t> source(bytes, 1);
    std::vector<uint8_t> target(bytes, 0);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
}

void Register() {
    benchmark::RegisterBenchmark("StretchDIBits/changed-area/1920x1080", BenchStretchDIBits, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("StretchDIBits/whole-frame/1920x1080", BenchStretchDIBits, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MemcpyWindowImage/1920x1080", BenchMemcpyWindowImage)
        ->Unit(benchmark::kMicrosecond);
    AddRatio("StretchDIBits (changed area) / memcpy of window image",
             "StretchDIBits/changed-area/1920x1080", "MemcpyWindowImage/1920x1080", "<= 1.0");
    AddRatio("StretchDIBits (whole frame) / memcpy of window image",
             "StretchDIBits/whole-frame/1920x1080", "MemcpyWindowImage/1920x1080", "-");
}

BenchRegistration registration(Register);

}  // namespace
