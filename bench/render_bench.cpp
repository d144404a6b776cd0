// render_bench.cpp - what a frame costs: against one memset of the same buffer (the floor of a
// full clear), and against the frame's defining steps done literally; and what a line far
// larger than the screen costs against one that just crosses it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "bench/ratios.h"
#include "geometry/hypercube.h"
#include "raster/raster.h"
#include "render/render_frame.h"
#include "tests/support/reference_model.h"
#include "tests/support/test_support.h"

namespace {

struct Size {
    int32_t width;
    int32_t height;
};

const Size kSizes[] = {{1024, 768}, {1920, 1080}, {3840, 2160}};

std::string SizeName(const Size& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// One frame buffer per size, shared by the frame and memset benchmarks: a frame is compared
// with a memset of the very buffer it is drawn in, not of another block of the same size.
std::vector<uint8_t>& SharedBlock(Size size) {
    static std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> blocks;
    std::vector<uint8_t>& block = blocks[{size.width, size.height}];
    block.resize(static_cast<size_t>(FrameByteCount(size.width, size.height)));
    return block;
}

void BenchRenderFrame(benchmark::State& state, Size size) {
    RunFixture run(size.width, size.height);
    frameBuffer.pixels = SharedBlock(size).data();
    ClearFrame();  // also tells the renderer that the buffer holds no frame of its own
    for (auto _ : state) {
        RenderFrame();
        AdvanceAngles();
        benchmark::DoNotOptimize(frameBuffer.pixels);
        benchmark::ClobberMemory();
    }
}

void BenchLiteralSteps(benchmark::State& state, Size size) {
    InitHypercube(size.width);
    ReferenceRun run = MakeReferenceRun(size.width, size.height);
    for (auto _ : state) {
        ReferenceRender(run);
        ReferenceAdvance(run);
        benchmark::DoNotOptimize(run.canvas.pixels.data());
    }
}

void BenchMemset(benchmark::State& state, Size size) {
    std::vector<uint8_t>& pixels = SharedBlock(size);
    for (auto _ : state) {
        std::memset(pixels.data(), 0, pixels.size());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}

void BenchLine(benchmark::State& state, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ScreenFixture screen(1024, 768);
    drawColor = DrawColor{255, 255, 255};
    for (auto _ : state) {
        DrawLine(x0, y0, x1, y1);
        benchmark::DoNotOptimize(screen.pixels.data());
        benchmark::ClobberMemory();
    }
}

void Register() {
    for (const Size& size : kSizes) {
        const std::string name = SizeName(size);
        benchmark::RegisterBenchmark(("RenderFrame/" + name).c_str(), BenchRenderFrame, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Memset/" + name).c_str(), BenchMemset, size)->Unit(benchmark::kMicrosecond);
        AddRatio("RenderFrame / memset, " + name, "RenderFrame/" + name, "Memset/" + name,
                 size.width == 3840   ? "<= 0.25"
                 : size.width == 1920 ? "<= 0.5"
                                      : "-");
    }
    const Size hd = {1920, 1080};
    benchmark::RegisterBenchmark("LiteralSteps/1920x1080", BenchLiteralSteps, hd)->Unit(benchmark::kMicrosecond);
    AddRatio("RenderFrame / literal steps, 1920x1080", "RenderFrame/1920x1080", "LiteralSteps/1920x1080", "<= 0.1");

    benchmark::RegisterBenchmark("DrawLine/far-apart", BenchLine, -1000000000, 5, 1000000000, 6)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DrawLine/across-1024", BenchLine, 0, 5, 1024, 6)->Unit(benchmark::kMicrosecond);
    AddRatio("DrawLine (-1e9,5)-(1e9,6) / (0,5)-(1024,6)", "DrawLine/far-apart", "DrawLine/across-1024", "about 1");
}

BenchRegistration registration(Register);

}  // namespace
