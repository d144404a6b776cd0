// raster.cpp - frame buffer, pixel writes and the line walk. See raster.h for the contract.
#include "raster/raster.h"
#include "raster/line_walk.h"

#include <cstddef>
#include <cstring>
#include <limits>

FrameBuffer frameBuffer;
DrawColor drawColor;
uint64_t frameBufferEdits = 0;

int64_t FrameRowLength(int64_t width) { return (3 * width + 3) / 4 * 4; }

int64_t FrameByteCount(int64_t width, int64_t height) { return FrameRowLength(width) * height; }

bool FrameSizeSupported(int64_t width, int64_t height) {
    constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    return FrameByteCount(width, height) <= std::numeric_limits<int32_t>::max();
}

void ClearFrame() {
    ++frameBufferEdits;
    std::memset(frameBuffer.pixels, 0, static_cast<size_t>(FrameByteCount(frameBuffer.width, frameBuffer.height)));
}

void PlotPixel(int32_t x, int32_t y) {
    ++frameBufferEdits;
    // One unsigned compare per axis also rejects negative coordinates.
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(frameBuffer.width) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(frameBuffer.height)) {
        return;
    }
    uint8_t* pixel =
        frameBuffer.pixels + static_cast<ptrdiff_t>(y) * frameBuffer.rowLength + static_cast<ptrdiff_t>(3) * x;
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

// m(k); no division for the first two iterations, where a walk on screen from its start begins.
uint64_t StepsAt(uint64_t k, uint64_t a, uint64_t n) { return k * a <= n ? 0 : (k * a - 1) / n; }

// ---------------------------------------------------------------------------------------------
// Writing the walk's pixels in runs
//
// Past its first iteration the walk moves the longer axis on every iteration, and the shorter
// one when its accumulator e, raised by a, passes n (then e -= n). Stepping pixel by pixel puts
// a data-dependent branch or a long dependency chain on every pixel. Instead the iterations are
// taken a run at a time: with a at most half of n, runs of plain steps each end in one step on
// both axes; with a over half of n, runs of steps on both axes each end in one plain step. In
// either case, once in step, every run has one of two lengths, chosen by comparing e with a
// constant, so no division is needed past the first run. That choice is made without a branch
// (a mispredicted one per run cost more than the rest of the run): the pixel a long run has in
// addition is written for a short run too, as the run's last pixel once more.
// ---------------------------------------------------------------------------------------------

struct Pen {
    uint16_t blueGreen = 0;
    uint8_t red = 0;
};

Pen MakePen(DrawColor color) { return Pen{static_cast<uint16_t>(color.blue | color.green << 8), color.red}; }

inline void Put(uint8_t* pixel, Pen pen) {
    std::memcpy(pixel, &pen.blueGreen, 2);
    pixel[2] = pen.red;
}

// Black in one four-byte store, which also zeroes the byte after the pixel; see EraseLine.
struct ZeroPen {};

inline void Put(uint8_t* pixel, ZeroPen) {
    const uint32_t zero = 0;
    std::memcpy(pixel, &zero, 4);
}

// Writes `count` pixels, each `step` bytes on from the one before; returns the last.
template <class PenT>
inline uint8_t* PutRun(uint8_t* pixel, ptrdiff_t step, uint64_t count, PenT pen) {
    for (uint64_t i = 0; i < count; ++i) {
        pixel += step;
        Put(pixel, pen);
    }
    return pixel;
}

// Where a stretch of runs in step left off.
struct RunsState {
    uint8_t* pixel;
    int64_t t;
    uint64_t iterations;
};

// Runs of `fixedSteps` steps of `runStep`, then one more such step when t < 0, then one `endStep`,
// while a long run still fits. The optional step's pixel is written either way, at the pixel
// before for a short run: writing a pixel again in the same colour changes nothing, and no branch
// then depends on t. t moves by shortChange after a short run and by longChange after a long one.
// The fixed part is not unrolled for the commonest short runs: that was no faster
// (docs/performance.md, "Tried and left out").
template <class PenT>
RunsState RunsInStep(RunsState state, ptrdiff_t runStep, ptrdiff_t endStep, uint64_t fixedSteps, int64_t shortChange,
                     int64_t longChange, PenT pen) {
    uint8_t* pixel = state.pixel;
    int64_t t = state.t;
    uint64_t iterations = state.iterations;
    const uint64_t shortLength = fixedSteps + 1;
    const int64_t longExtra = longChange - shortChange;
    while (iterations > shortLength) {
        const int64_t longMask = t >> 63;  // all ones for a long run
        pixel = PutRun(pixel, runStep, fixedSteps, pen);
        pixel += runStep & longMask;
        Put(pixel, pen);
        pixel += endStep;
        Put(pixel, pen);
        iterations -= shortLength - static_cast<uint64_t>(longMask);
        t += shortChange + (longExtra & longMask);
    }
    return RunsState{pixel, t, iterations};
}

// One run: `count` steps of `runStep`, then one `endStep`. Returns the last pixel written.
template <class PenT>
inline uint8_t* TakeRun(uint8_t* pixel, ptrdiff_t runStep, uint64_t count, ptrdiff_t endStep, PenT pen) {
    pixel = PutRun(pixel, runStep, count, pen);
    pixel += endStep;
    Put(pixel, pen);
    return pixel;
}

// n < 2^32 for any pair of int32 end points, and 32-bit division is the quicker one.
inline uint64_t Divide(uint64_t x, uint64_t y) {
    return static_cast<uint64_t>(static_cast<uint32_t>(x) / static_cast<uint32_t>(y));
}

// The walk for 0 < 2a <= n: runs of plain steps, each ending in one step on both axes. Plain
// steps go on while e + a <= n, then comes the step on both axes, after which 0 < e <= a. From
// there a run has q plain steps when e <= r and q - 1 otherwise (n = q*a + r).
template <class PenT>
void WalkMostlyPlain(uint8_t* pixel, ptrdiff_t majorStep, ptrdiff_t bothSteps, uint64_t a, uint64_t n, uint64_t e,
                     uint64_t iterations, PenT pen) {
    const uint64_t q = Divide(n, a);
    const uint64_t r = n - q * a;
    // An unclipped line starts with e = a, at the start of a short run (q - 1 plain steps), so
    // it is in step at once. A clipped line may start part way into a run: that run is taken on
    // its own first.
    uint64_t plain = e == a ? q - 1 : Divide(n - e, a);
    if (plain < iterations) {
        if (e != a) {
            pixel = TakeRun(pixel, majorStep, plain, bothSteps, pen);
            iterations -= plain + 1;
            e += (plain + 1) * a - n;
        }
        // In step, a run is long (q plain steps) when e <= r: t = e - r - 1 is negative then.
        const RunsState state = RunsInStep(
            RunsState{pixel, static_cast<int64_t>(e) - static_cast<int64_t>(r) - 1, iterations}, majorStep, bothSteps,
            q - 1, -static_cast<int64_t>(r), static_cast<int64_t>(a) - static_cast<int64_t>(r), pen);
        pixel = state.pixel;
        iterations = state.iterations;
        e = static_cast<uint64_t>(state.t + static_cast<int64_t>(r) + 1);
        plain = e <= r ? q : q - 1;
    }
    // The last runs, where a long run no longer fits, end in a partial one.
    while (iterations > 0) {
        if (plain >= iterations) {
            PutRun(pixel, majorStep, iterations, pen);
            return;
        }
        pixel = TakeRun(pixel, majorStep, plain, bothSteps, pen);
        iterations -= plain + 1;
        e += (plain + 1) * a - n;
        plain = e <= r ? q : q - 1;
    }
}

// The walk for n < 2a < 2n: runs of steps on both axes, each ending in one plain step. Steps on
// both axes go on while e > b = n - a (each lowers e by b), then comes the plain step (e += a),
// after which e = a + d with 0 < d <= b. From there a run has q steps on both axes when
// d <= b - r and q + 1 otherwise (a = q*b + r).
template <class PenT>
void WalkMostlyBoth(uint8_t* pixel, ptrdiff_t majorStep, ptrdiff_t bothSteps, uint64_t a, uint64_t n, uint64_t e,
                    uint64_t iterations, PenT pen) {
    const uint64_t b = n - a;
    const uint64_t q = Divide(a, b);
    const uint64_t r = a - q * b;
    uint64_t both = e == a ? (r == 0 ? q - 1 : q) : Divide(e - 1, b);  // (e - 1) / b
    if (both < iterations) {
        // An unclipped line (e = a) whose a is no multiple of b starts with a short run, as one
        // in step does after d = 0, so it is in step at once. Otherwise the first run is taken
        // on its own.
        uint64_t d = 0;
        if (e != a || r == 0) {
            pixel = TakeRun(pixel, bothSteps, both, majorStep, pen);
            iterations -= both + 1;
            d = e - both * b;
            e = d + a;
        }
        // In step, a run is long (q + 1 steps on both axes) when d > b - r: t = (b - r) - d is
        // negative then.
        const RunsState state =
            RunsInStep(RunsState{pixel, static_cast<int64_t>(b - r) - static_cast<int64_t>(d), iterations}, bothSteps,
                       majorStep, q, -static_cast<int64_t>(r), static_cast<int64_t>(b) - static_cast<int64_t>(r), pen);
        pixel = state.pixel;
        iterations = state.iterations;
        d = static_cast<uint64_t>(static_cast<int64_t>(b - r) - state.t);
        e = d + a;
        both = d <= b - r ? q : q + 1;
    }
    // The last runs, where a long run no longer fits, end in a partial one.
    while (iterations > 0) {
        if (both >= iterations) {
            PutRun(pixel, bothSteps, iterations, pen);
            return;
        }
        pixel = TakeRun(pixel, bothSteps, both, majorStep, pen);
        iterations -= both + 1;
        const uint64_t dNow = e - both * b;  // e before the plain step, now in (0, b]
        e = dNow + a;
        both = dNow <= b - r ? q : q + 1;
    }
}

// Continues the walk for `iterations` more iterations from `pixel`, where the shorter axis's
// accumulator holds e (0 < e <= n, or a = 0). Each iteration moves `majorStep`, plus
// `minorStep` when the accumulator passes n.
template <class PenT>
void WalkRuns(uint8_t* pixel, ptrdiff_t majorStep, ptrdiff_t minorStep, uint64_t a, uint64_t n, uint64_t e,
              uint64_t iterations, PenT pen) {
    const ptrdiff_t bothSteps = majorStep + minorStep;
    if (a == 0 || a == n) {  // a straight line: one kind of step throughout
        PutRun(pixel, a == 0 ? majorStep : bothSteps, iterations, pen);
    } else if (2 * a <= n) {
        WalkMostlyPlain(pixel, majorStep, bothSteps, a, n, e, iterations, pen);
    } else {
        WalkMostlyBoth(pixel, majorStep, bothSteps, a, n, e, iterations, pen);
    }
}

// The whole walk from (x0, y0) to (x1, y1), clipped to the buffer, in `pen`.
template <class PenT>
void Walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PenT pen) {
    const int64_t dx = static_cast<int64_t>(x1) - x0;
    const int64_t dy = static_cast<int64_t>(y1) - y0;
    const int sx = (dx > 0) - (dx < 0);
    const int sy = (dy > 0) - (dy < 0);
    const uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx);
    const uint64_t ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    const uint64_t n = ax > ay ? ax : ay;

    StepRange alongX = VisibleSteps(x0, sx, ax, n, frameBuffer.width);
    StepRange alongY = VisibleSteps(y0, sy, ay, n, frameBuffer.height);
    if (alongX.empty || alongY.empty) return;
    uint64_t first = alongX.first > alongY.first ? alongX.first : alongY.first;
    const uint64_t last = alongX.last < alongY.last ? alongX.last : alongY.last;
    if (first > last) return;
    // Iterations 0 and 1 write the same pixel: start at 1, after which the longer axis moves by
    // one on every iteration and only the shorter one needs its accumulator.
    if (first == 0 && last >= 1) first = 1;

    const bool xMajor = ax > ay;
    const uint64_t minorExtent = xMajor ? ay : ax;
    const uint64_t stepsX = StepsAt(first, ax, n);
    const uint64_t stepsY = StepsAt(first, ay, n);
    uint64_t minorError = first * minorExtent - n * (xMajor ? stepsY : stepsX);
    const int64_t x = x0 + sx * static_cast<int64_t>(stepsX);
    const int64_t y = y0 + sy * static_cast<int64_t>(stepsY);

    // Every pixel from here to `last` is on the buffer, so the loop needs no bounds test.
    const ptrdiff_t stepRight = 3 * sx;
    const ptrdiff_t stepUp = static_cast<ptrdiff_t>(frameBuffer.rowLength) * sy;
    uint8_t* pixel = frameBuffer.pixels + y * frameBuffer.rowLength + 3 * x;
    Put(pixel, pen);
    WalkRuns(pixel, xMajor ? stepRight : stepUp, xMajor ? stepUp : stepRight, minorExtent, n, minorError, last - first,
             pen);
}

}  // namespace

void WalkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, DrawColor color) { Walk(x0, y0, x1, y1, MakePen(color)); }

void EraseLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // The byte after the buffer's last pixel lies outside it when rows have no padding.
    const bool mayReachEnd = frameBuffer.rowLength == 3 * static_cast<int64_t>(frameBuffer.width) &&
                             (x0 > x1 ? x0 : x1) >= frameBuffer.width - 1 &&
                             (y0 > y1 ? y0 : y1) >= frameBuffer.height - 1;
    if (mayReachEnd) {
        Walk(x0, y0, x1, y1, Pen{});
    } else {
        Walk(x0, y0, x1, y1, ZeroPen{});
    }
}

void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ++frameBufferEdits;
    WalkLine(x0, y0, x1, y1, drawColor);
}
