// draw_line_fuzz - libFuzzer target for DrawLine: any screen from 1x1 to 4096x4096, any int32
// end points.
//
// Each input is a screen size and a line. The buffer is exactly rowLength*H bytes, so under
// AddressSanitizer any write outside it stops the run. After the line is drawn, every pixel the
// walk defines must hold the colour, and once those are cleared the whole buffer, padding
// included, must be zero again: nothing else was written. The walk's pixels come from the
// literal walk for lines short enough to walk, and otherwise from the closed form along the
// longer axis (which moves by one on every iteration after the first).
//
// The same line is then erased over a buffer of all ones: the walk's pixels must turn black, and
// the only other bytes that may change are the ones just after those pixels, and only to zero.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "raster/line_walk.h"
#include "raster/raster.h"
#include "tests/support/reference_model.h"

namespace {

constexpr int64_t kLongestWalked = 1 << 16;

struct Input {
    int32_t width = 1, height = 1, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

bool Parse(const uint8_t* data, size_t size, Input& in) {
    if (size < 20) return false;
    uint16_t w, h;
    std::memcpy(&w, data, 2);
    std::memcpy(&h, data + 2, 2);
    // Sizes 1 to 4096, small ones far more often: a run over a huge screen is slow to check.
    in.width = 1 + int32_t((uint32_t(w) * w) >> 20);
    in.height = 1 + int32_t((uint32_t(h) * h) >> 20);
    std::memcpy(&in.x0, data + 4, 4);
    std::memcpy(&in.y0, data + 8, 4);
    std::memcpy(&in.x1, data + 12, 4);
    std::memcpy(&in.y1, data + 16, 4);
    return true;
}

// The on-screen pixels of the walk, from the closed form: after iteration k >= 1 the longer
// axis has moved k - 1 steps and an axis of extent a has moved floor((k*a - 1) / n).
std::vector<std::pair<int64_t, int64_t>> ClosedFormPixels(const Input& in) {
    std::vector<std::pair<int64_t, int64_t>> pixels;
    const int64_t dx = int64_t(in.x1) - in.x0, dy = int64_t(in.y1) - in.y0;
    const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const int64_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    const int64_t n = ax > ay ? ax : ay;
    const bool xMajor = ax > ay;
    const int64_t along = xMajor ? in.width : in.height;  // screen positions on the longer axis
    const int64_t start = xMajor ? in.x0 : in.y0;
    const int64_t step = xMajor ? sx : sy;
    for (int64_t c = 0; c < along; ++c) {
        const int64_t k = (c - start) * step + 1;  // the iteration that reaches c
        if (k < 1 || k > n) continue;
        const auto moved = [&](int64_t a) {
            return a == 0 ? 0 : int64_t((uint64_t(k) * uint64_t(a) - 1) / uint64_t(n));
        };
        const int64_t x = in.x0 + sx * moved(ax), y = in.y0 + sy * moved(ay);
        if (x >= 0 && x < in.width && y >= 0 && y < in.height) pixels.push_back({x, y});
    }
    return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in;
    if (!Parse(data, size, in)) return 0;
    const int64_t rowLength = FrameRowLength(in.width);
    const size_t bytes = static_cast<size_t>(FrameByteCount(in.width, in.height));
    std::unique_ptr<uint8_t, decltype(&std::free)> block(static_cast<uint8_t*>(std::calloc(bytes, 1)), &std::free);
    frameBuffer = FrameBuffer{in.width, in.height, static_cast<int32_t>(rowLength), block.get()};
    drawColor = DrawColor{0x11, 0x22, 0x33};
    DrawLine(in.x0, in.y0, in.x1, in.y1);

    const int64_t dx = int64_t(in.x1) - in.x0, dy = int64_t(in.y1) - in.y0;
    const int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    std::vector<std::pair<int64_t, int64_t>> expected;
    if (n <= kLongestWalked) {
        ReferenceWalk(in.x0, in.y0, in.x1, in.y1, [&](int64_t x, int64_t y) {
            if (x >= 0 && x < in.width && y >= 0 && y < in.height) expected.push_back({x, y});
        });
    } else {
        expected = ClosedFormPixels(in);
        if (in.x0 >= 0 && in.x0 < in.width && in.y0 >= 0 && in.y0 < in.height) {
            expected.push_back({in.x0, in.y0});  // iteration 0
        }
    }
    for (const auto& [x, y] : expected) {
        const uint8_t* p = block.get() + y * rowLength + 3 * x;
        if (p[0] != 0x11 || p[1] != 0x22 || p[2] != 0x33) std::abort();  // a pixel of the walk is missing
    }
    for (const auto& [x, y] : expected) std::memset(block.get() + y * rowLength + 3 * x, 0, 3);
    uint64_t stray = 0;  // any byte written outside the walk, or into the padding
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, block.get() + i, 8);
        stray |= word;
    }
    for (; i < bytes; ++i) stray |= block.get()[i];
    if (stray != 0) std::abort();

    std::memset(block.get(), 0xFF, bytes);
    EraseLine(in.x0, in.y0, in.x1, in.y1);
    for (const auto& [x, y] : expected) {
        uint8_t* p = block.get() + y * rowLength + 3 * x;
        if (p[0] != 0 || p[1] != 0 || p[2] != 0) std::abort();  // a pixel of the walk kept its colour
    }
    for (const auto& [x, y] : expected) {
        const size_t at = static_cast<size_t>(y * rowLength + 3 * x);
        if (at + 3 < bytes && block.get()[at + 3] != 0 && block.get()[at + 3] != 0xFF) std::abort();
        std::memset(block.get() + at, 0xFF, at + 3 < bytes ? 4 : 3);
    }
    uint64_t changed = 0;  // any byte erasing may not touch
    for (i = 0; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, block.get() + i, 8);
        changed |= ~word;
    }
    for (; i < bytes; ++i) changed |= uint8_t(~block.get()[i]);
    if (changed != 0) std::abort();
    return 0;
}
