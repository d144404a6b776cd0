// render_bench - what a frame costs, against the floor of clearing the same buffer once.
//
// For each screen size it times RenderFrame with its AdvanceAngles, and one memset of a buffer
// of the same size, in the same run, and prints the ratio of the two. Ratios, not absolute
// times, are what compare across machines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "geometry/hypercube.h"
#include "raster/raster.h"
#include "render/render_frame.h"

namespace {

struct Size {
    int32_t width;
    int32_t height;
};

const Size kSizes[] = {{1024, 768}, {1920, 1080}, {3840, 2160}};

std::string SizeName(const Size& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

void BenchRenderFrame(benchmark::State& state, Size size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(FrameByteCount(size.width, size.height)));
    screenSize = ScreenSize{size.width, size.height};
    frameBuffer = FrameBuffer{size.width, size.height,
                              static_cast<int32_t>(FrameRowLength(size.width)), pixels.data()};
    InitHypercube(size.width);
    for (auto _ : state) {
        RenderFrame();
        AdvanceAngles();
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}

void BenchMemset(benchmark::State& state, Size size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(FrameByteCount(size.width, size.height)), 1);
    for (auto _ : state) {
        std::memset(pixels.data(), 0, pixels.size());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}

// Prints as usual and keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                nanoseconds[run.benchmark_name()] =
                    run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const Size& size : kSizes) {
        benchmark::RegisterBenchmark(("RenderFrame/" + SizeName(size)).c_str(), BenchRenderFrame,
                                     size)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Memset/" + SizeName(size)).c_str(), BenchMemset, size)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nRenderFrame (with its advance) against one memset of the same buffer:\n");
    for (const Size& size : kSizes) {
        const std::string name = SizeName(size);
        const auto render = reporter.nanoseconds.find("RenderFrame/" + name);
        const auto clear = reporter.nanoseconds.find("Memset/" + name);
        if (render == reporter.nanoseconds.end() || clear == reporter.nanoseconds.end()) continue;
        std::printf("  %-10s render %9.1f us  memset %9.1f us  ratio %6.2f\n", name.c_str(),
                    render->second / 1000.0, clear->second / 1000.0,
                    render->second / clear->second);
    }
    benchmark::Shutdown();
    return 0;
}
