// present_bench.cpp - the bitmap copy to the window image (StretchDIBits of consecutive frames at
// 1920x1080) against a memcpy of the window image's bytes: once as the program does it, copying
// the area each frame changed, and once copying every frame whole. Runs on the off-screen
// display, keeping no screen, so only the copy is timed, not a display; between copies, untimed, the shown area is
// read out of the window image as a display server would, so that each copy finds the caches as
// it does in the running program. And a whole frame as the live program makes it, the host's own
// paint, with caches warm and cold.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/ratios.h"
#include "geometry/hypercube.h"
#include "host/host.h"
#include "raster/raster.h"
#include "render/render_frame.h"
#include "tests/support/test_support.h"
#include "winapi/display/offscreen/offscreen.h"
#include "winapi/winapi_layer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The window, made once.
struct PresentSetup {
    HWND hwnd = nullptr;
    BITMAPINFO info = {};
};

PresentSetup& Setup() {
    static PresentSetup setup = [] {
        PresentSetup s;
        DisplayUseOffscreen();
        OffscreenSetup display;
        display.screen = DisplaySize{kWidth, kHeight};
        display.keepsScreen = false;
        OffscreenConfigure(display);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = WindowProc;  // the host's: a live frame is its paint
        wc.lpszClassName = "PresentBench";
        RegisterClassA(&wc);
        s.hwnd = CreateWindowExA(0, "PresentBench", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        FillBitmapHeader(s.info, kWidth, kHeight);
        return s;
    }();
    return setup;
}

void BenchStretchDIBits(benchmark::State& state, bool changedAreaOnly) {
    PresentSetup& s = Setup();
    if (s.hwnd == nullptr) {
        state.SkipWithError("no window on the off-screen display");
        return;
    }
    RunFixture run(kWidth, kHeight);
    for (int i = 0; i < 100; ++i) AdvanceAngles();  // past the first frames' strokes to the centre
    InvalidateRect(s.hwnd, nullptr, FALSE);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(s.hwnd, &paint);
    const DisplayImage* surface = WinapiWindowImage(s.hwnd);
    std::vector<uint8_t> display(static_cast<size_t>(surface->pitch) * kHeight);
    for (auto _ : state) {
        state.PauseTiming();  // each copy shows the next frame, as in the program
        RenderFrame();
        AdvanceAngles();
        const FrameArea a = changedAreaOnly ? ChangedArea() : FrameArea{0, 0, kWidth, kHeight};
        const int w = a.right - a.left, h = a.top - a.bottom;
        state.ResumeTiming();
        StretchDIBits(dc, a.left, kHeight - a.top, w, h, a.left, a.bottom, w, h, run.pixels.data(), &s.info,
                      DIB_RGB_COLORS, SRCCOPY);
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
    state.counters["ns/pixel"] =
        benchmark::Counter(static_cast<double>(kWidth) * kHeight,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A whole frame of the live program: the host's own paint, as a tick brings it (composed, then
// each changed part copied). Cold: before each frame, untimed, 64 MiB of other memory is walked,
// so that the frame finds the caches as the running program does after its 20 ms asleep (its
// buffers gone from them); warm: one frame straight after another, as benchmarks usually run.
void BenchLiveFrame(benchmark::State& state, bool cold) {
    PresentSetup& s = Setup();
    if (s.hwnd == nullptr) {
        state.SkipWithError("no window on the off-screen display");
        return;
    }
    RunFixture run(kWidth, kHeight);
    for (int i = 0; i < 100; ++i) AdvanceAngles();
    hostState.bitmapInfo = s.info;
    hostState.invalidRect = RECT{0, 0, kWidth, kHeight};
    hostState.windowShowsLastFrame = false;
    std::vector<uint8_t> other(size_t(64) << 20, 1);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            for (size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<uint8_t>(other[i] + 1);
            benchmark::ClobberMemory();
            state.ResumeTiming();
        }
        InvalidateRect(s.hwnd, &hostState.invalidRect, FALSE);  // as each tick does
        WindowProc(s.hwnd, WM_PAINT, 0, 0);
        benchmark::ClobberMemory();
    }
}

void BenchMemcpyWindowImage(benchmark::State& state) {
    PresentSetup& s = Setup();
    const DisplayImage* surface = s.hwnd ? WinapiWindowImage(s.hwnd) : nullptr;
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
    benchmark::RegisterBenchmark("MemcpyWindowImage/1920x1080", BenchMemcpyWindowImage)->Unit(benchmark::kMicrosecond);
    AddRatio("StretchDIBits (changed area) / memcpy of window image", "StretchDIBits/changed-area/1920x1080",
             "MemcpyWindowImage/1920x1080", "<= 1.0");
    benchmark::RegisterBenchmark("LiveFrame/cold/1920x1080", BenchLiveFrame, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("LiveFrame/warm/1920x1080", BenchLiveFrame, false)->Unit(benchmark::kMicrosecond);
    AddRatio("a live frame, cold caches / memset of the frame buffer", "LiveFrame/cold/1920x1080", "Memset/1920x1080",
             "-");
    AddRatio("a live frame, warm caches / memset of the frame buffer", "LiveFrame/warm/1920x1080", "Memset/1920x1080",
             "-");
    AddRatio("StretchDIBits (whole frame) / memcpy of window image", "StretchDIBits/whole-frame/1920x1080",
             "MemcpyWindowImage/1920x1080", "-");
}

BenchRegistration registration(Register);

}  // namespace
