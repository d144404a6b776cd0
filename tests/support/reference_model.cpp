// reference_model.cpp - see reference_model.h.
#include "tests/support/reference_model.h"

#include <cmath>
#include <cstring>

#include "geometry/hypercube.h"
#include "render/mark.h"

// Draws a frame the slow way. ReferenceRender blacks the canvas, then moves one corner at a time
// and redraws every edge after each move, with the mark last, on top. Corner positions stay in the
// run between frames, so early passes mix new corners with those of the frame before.
// ReferenceAdvance steps the angles between frames. Pixels outside the canvas are dropped
// uncounted.
void ReferenceCanvas::Plot(int64_t x, int64_t y) {
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    uint8_t* pixel = &pixels[static_cast<size_t>(y * rowLength + 3 * x)];
    pixel[0] = color.blue;
    pixel[1] = color.green;
    pixel[2] = color.red;
    ++writes;
}

void ReferenceCanvas::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ReferenceWalk(x0, y0, x1, y1, [this](int64_t x, int64_t y) { Plot(x, y); });
}

ReferenceCanvas MakeCanvas(int32_t width, int32_t height) {
    ReferenceCanvas canvas;
    canvas.width = width;
    canvas.height = height;
    // Rounds up to whole 4-byte words: 5 pixels take 15 bytes, so the row is 16.
    canvas.rowLength = (3 * width + 3) / 4 * 4;
    canvas.pixels.assign(static_cast<size_t>(canvas.rowLength) * static_cast<size_t>(height), 0);
    return canvas;
}

ReferenceRun MakeReferenceRun(int32_t width, int32_t height) {
    ReferenceRun run;
    run.canvas = MakeCanvas(width, height);
    return run;
}

namespace {

Vec4 Rotate(const Vec4& in, int i, int j, double theta) {
    Vec4 out = in;
    // Both results read `in`, so the second never sees the first already turned.
    out.c[i] = std::cos(theta) * in.c[i] - std::sin(theta) * in.c[j];
    out.c[j] = std::sin(theta) * in.c[i] + std::cos(theta) * in.c[j];
    return out;
}

void Transform(ReferenceRun& run, int v) {
    Vec4 p;
    for (int k = 0; k < 4; ++k) {
        const double centred = hypercube.baseVertex[v].c[k] + hypercube.offset.c[k];
        p.c[k] = centred * static_cast<double>(hypercube.scale);
    }
    // Turns in planes that share an axis do not commute, so this order shapes the result.
    p = Rotate(p, 1, 2, run.angle[1]);
    p = Rotate(p, 2, 3, run.angle[2]);
    p = Rotate(p, 3, 0, run.angle[3]);
    p = Rotate(p, 0, 1, run.angle[4]);
    run.finalPos[v] = p;
}

int32_t Column(const ReferenceRun& run, int v) {
    // The halving is integer division: a width of 5 centres on column 2.
    return static_cast<int32_t>(std::nearbyint(run.canvas.width / 2 + run.finalPos[v].c[0]));
}

int32_t Row(const ReferenceRun& run, int v) {
    return static_cast<int32_t>(std::nearbyint(run.canvas.height / 2 + run.finalPos[v].c[2]));
}

uint8_t Channel(double angle) {
    const long long rounded = std::llrint(255.0 * std::cos(angle));
    // Wraps into a byte instead of clamping: a cosine of -1 gives -255, which becomes 1.
    return static_cast<uint8_t>(((rounded % 256) + 256) % 256);
}

}  // namespace

void ReferenceRender(ReferenceRun& run) {
    ReferenceCanvas& canvas = run.canvas;
    canvas.writes = 0;
    canvas.color = DrawColor{Channel(run.angle[1]), Channel(run.angle[2]), Channel(run.angle[3])};
    std::memset(canvas.pixels.data(), 0, canvas.pixels.size());
    for (int v = 1; v <= 16; ++v) {
        const int64_t before = canvas.writes;
        Transform(run, v);
        for (int e = 1; e <= hypercube.edgeCount; ++e) {
            const int a = hypercube.edges[e].first;
            const int b = hypercube.edges[e].second;
            canvas.Line(Column(run, a), Row(run, a), Column(run, b), Row(run, b));
        }
        run.passWrites[v] = canvas.writes - before;
    }
    run.figureWrites = canvas.writes;
    canvas.color = kMarkColor;
    for (const MarkSegment& s : kMarkSegments) canvas.Line(s.x0, s.y0, s.x1, s.y1);
}

void ReferenceAdvance(ReferenceRun& run) {
    for (int k = 1; k <= 4; ++k) {
        run.angle[k] += kAngleStep[k];
        // One subtraction is enough while a step is less than a full turn.
        if (run.angle[k] >= kTwoPi) run.angle[k] -= kTwoPi;
    }
}
