// bitmap_copy_bench.cpp - the row copy on its own (bitmap_copy.h), SSE2 and portable: the area
// each frame of a 1920x1080 run changed, copied into a 32-bit window image, against a memcpy of
// a window image of that size (present_bench's). No window and no SDL: this is the copy alone, where present_bench
// times it inside StretchDIBits. Between copies, untimed, the copied area is read out of the
// image as a display server would.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/ratios.h"
#include "geometry/hypercube.h"
#include "raster/raster.h"
#include "render/render_frame.h"
#include "tests/support/test_support.h"
#include "winapi/bitmap_copy.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kImageBytes = size_t(kWidth) * 4 * kHeight;

using CopyFn = CopySpan (*)(uint32_t*, const CopyRowBits&, const uint8_t*, int, int, int, uint32_t, ptrdiff_t);

struct AlignedFree {
    void operator()(void* p) const { std::free(p); }
};
using Image = std::unique_ptr<uint8_t, AlignedFree>;

Image NewImage() {
    Image image(static_cast<uint8_t*>(std::aligned_alloc(64, kImageBytes)));
    std::memset(image.get(), 0, kImageBytes);
    return image;
}

void BenchCopyRows(benchmark::State& state, CopyFn copy) {
    RunFixture run(kWidth, kHeight);
    for (int i = 0; i < 100; ++i) AdvanceAngles();  // past the first frames' strokes to the centre
    Image image = NewImage();
    Image display = NewImage();
    std::vector<uint64_t> marks(static_cast<size_t>(WrittenWords(kWidth) * kHeight), ~uint64_t(0));
    const int64_t rowLength = frameBuffer.rowLength;
    for (auto _ : state) {
        state.PauseTiming();  // each copy shows the next frame, as in the program
        RenderFrame();
        AdvanceAngles();
        const FrameArea a = ChangedArea();
        state.ResumeTiming();
        for (int y = kHeight - a.top; y < kHeight - a.bottom; ++y) {
            const uint8_t* source = frameBuffer.pixels + (kHeight - 1 - y) * rowLength;
            uint32_t* row = reinterpret_cast<uint32_t*>(image.get() + size_t(y) * kWidth * 4);
            copy(row, {marks.data() + y * WrittenWords(kWidth)}, source, kWidth, a.left, a.right, 0, -4 * rowLength);
        }
        FinishRowCopies();
        benchmark::ClobberMemory();
        state.PauseTiming();
        for (int y = kHeight - a.top; y < kHeight - a.bottom; ++y) {
            const size_t at = size_t(y) * kWidth * 4 + size_t(a.left) * 4;
            std::memcpy(display.get() + at, image.get() + at, size_t(a.right - a.left) * 4);
        }
        benchmark::DoNotOptimize(display.get());
        state.ResumeTiming();
    }
}

void Register() {
    benchmark::RegisterBenchmark("CopyRow/changed-area/1920x1080", BenchCopyRows, CopyRow)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CopyRowPortable/changed-area/1920x1080", BenchCopyRows, CopyRowPortable)
        ->Unit(benchmark::kMicrosecond);
    // The baseline is present_bench's memcpy of a window image of this size.
    AddRatio("CopyRow (changed area) / memcpy of window image", "CopyRow/changed-area/1920x1080",
             "MemcpyWindowImage/1920x1080", "-");
    AddRatio("CopyRowPortable (changed area) / memcpy of window image", "CopyRowPortable/changed-area/1920x1080",
             "MemcpyWindowImage/1920x1080", "-");
}

BenchRegistration registration(Register);

}  // namespace
