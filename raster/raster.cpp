// raster.cpp - frame buffer, pixel writes and the line walk. See raster.h for the contract.
#include "raster.h"

#include <cstddef>
#include <cstring>
#include <limits>

FrameBuffer frameBuffer;
DrawColor drawColor;

int64_t FrameRowLength(int64_t width) { return (3 * width + 3) / 4 * 4; }

int64_t FrameByteCount(int64_t width, int64_t height) { return FrameRowLength(width) * height; }

bool FrameSizeSupported(int64_t width, int64_t height) {
    constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    return FrameByteCount(width, height) <= std::numeric_limits<int32_t>::max();
}

void ClearFrame() {
    std::memset(frameBuffer.pixels, 0,
                static_cast<size_t>(FrameByteCount(frameBuffer.width, frameBuffer.height)));
}

void PlotPixel(int32_t x, int32_t y) {
    // One unsigned compare per axis also rejects negative coordinates.
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(frameBuffer.width) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(frameBuffer.height)) {
        return;
    }
    uint8_t* pixel = frameBuffer.pixels + static_cast<ptrdiff_t>(y) * frameBuffer.rowLength +
                     static_cast<ptrdiff_t>(3) * x;
    pixel[0] = drawColor.blue;
    pixel[1] = drawColor.green;
    pixel[2] = drawColor.red;
}

// ---------------------------------------------------------------------------------------------
// The line walk in closed form
//
// The walk of n iterations moves an axis of extent a (0 < a <= n) after iteration k by
//     m(k) = floor((k*a - 1) / n)   steps   (m(0) = m(1) = 0),
// because its accumulator then holds k*a - n*m(k), which the strict comparison keeps in (0, n].
// m is non-decreasing, so the iterations whose pixel lies on the buffer form one interval per
// axis; their intersection is where the walk writes. All products stay below 2^64: a <= n and
// n < 2^32 for any pair of int32 end points.
// ---------------------------------------------------------------------------------------------

namespace {

struct StepRange {
    uint64_t first = 0;  // first iteration whose pixel is on the buffer along this axis
    uint64_t last = 0;   // last such iteration
    bool empty = false;
};

// Iterations k in [0, n] at which coordinate start + dir*m(k) lies in [0, size - 1].
StepRange VisibleSteps(int64_t start, int dir, uint64_t a, uint64_t n, int64_t size) {
    StepRange range;
    range.last = n;
    if (dir == 0) {
        range.empty = start < 0 || start >= size;
        return range;
    }
    // Allowed step counts [low, high] for the coordinate to be on the buffer.
    const int64_t low = dir > 0 ? -start : start - (size - 1);
    const int64_t high = dir > 0 ? (size - 1) - start : start;
    const int64_t maxSteps = static_cast<int64_t>(a) - 1;  // m(n) = a - 1
    if (high < 0 || low > maxSteps) {
        range.empty = true;
        return range;
    }
    if (low > 0) {  // smallest k with m(k) >= low
        range.first = static_cast<uint64_t>(low) * n / a + 1;
    }
    if (high < maxSteps) {  // largest k with m(k) <= high
        range.last = (static_cast<uint64_t>(high) + 1) * n / a;
    }
    return range;
}

uint64_t StepsAt(uint64_t k, uint64_t a, uint64_t n) { return k * a == 0 ? 0 : (k * a - 1) / n; }

}  // namespace

void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int64_t dx = static_cast<int64_t>(x1) - x0;
    const int64_t dy = static_cast<int64_t>(y1) - y0;
    const int sx = (dx > 0) - (dx < 0);
    const int sy = (dy > 0) - (dy < 0);
    const uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx);
    const uint64_t ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    const uint64_t n = ax > ay ? ax : ay;
    if (n == 0) {
        PlotPixel(x0, y0);
        return;
    }

    const StepRange alongX = VisibleSteps(x0, sx, ax, n, frameBuffer.width);
    const StepRange alongY = VisibleSteps(y0, sy, ay, n, frameBuffer.height);
    if (alongX.empty || alongY.empty) return;
    const uint64_t first = alongX.first > alongY.first ? alongX.first : alongY.first;
    const uint64_t last = alongX.last < alongY.last ? alongX.last : alongY.last;
    if (first > last) return;

    // Resume the walk at iteration `first` with the accumulators it would hold there.
    const uint64_t stepsX = StepsAt(first, ax, n);
    const uint64_t stepsY = StepsAt(first, ay, n);
    uint64_t ex = first * ax - n * stepsX;
    uint64_t ey = first * ay - n * stepsY;
    const int64_t x = x0 + sx * static_cast<int64_t>(stepsX);
    const int64_t y = y0 + sy * static_cast<int64_t>(stepsY);

    // Every pixel from here to `last` is on the buffer, so the loop needs no bounds test.
    const ptrdiff_t stepRight = 3 * sx;
    const ptrdiff_t stepUp = static_cast<ptrdiff_t>(frameBuffer.rowLength) * sy;
    const DrawColor color = drawColor;
    uint8_t* pixel = frameBuffer.pixels + y * frameBuffer.rowLength + 3 * x;
    pixel[0] = color.blue;
    pixel[1] = color.green;
    pixel[2] = color.red;
    for (uint64_t k = first; k < last; ++k) {
        ex += ax;
        ey += ay;
        if (ex > n) {
            ex -= n;
            pixel += stepRight;
        }
        if (ey > n) {
            ey -= n;
            pixel += stepUp;
        }
        pixel[0] = color.blue;
        pixel[1] = color.green;
        pixel[2] = color.red;
    }
}
