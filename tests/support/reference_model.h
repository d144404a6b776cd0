// reference_model.h - the frame as its defining steps compose it, done literally and slowly.
//
// Test code only. It keeps its own buffer, colour, positions and angles, and walks every line
// iteration by iteration through a bounds-checked plot that counts its writes, so production
// buffers can be compared with it byte for byte and its write counts with the documented ones.
// It reads the corner table, edge list, offset and scale from `hypercube` after InitHypercube.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/vec4.h"
#include "raster/raster.h"

// The literal line walk: calls plot(x, y) for each of the n + 1 pixels, first one twice.
template <class Plot>
void ReferenceWalk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Plot plot) {
    const int64_t dx = static_cast<int64_t>(x1) - x0;
    const int64_t dy = static_cast<int64_t>(y1) - y0;
    const int64_t sx = (dx > 0) - (dx < 0);
    const int64_t sy = (dy > 0) - (dy < 0);
    const int64_t ax = dx < 0 ? -dx : dx;
    const int64_t ay = dy < 0 ? -dy : dy;
    const int64_t n = ax > ay ? ax : ay;
    int64_t x = x0, y = y0, ex = 0, ey = 0;
    plot(x, y);
    for (int64_t i = 0; i < n; ++i) {
        ex += ax;
        ey += ay;
        if (ex > n) {
            ex -= n;
            x += sx;
        }
        if (ey > n) {
            ey -= n;
            y += sy;
        }
        plot(x, y);
    }
}

struct ReferenceCanvas {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowLength = 0;
    std::vector<uint8_t> pixels;
    DrawColor color;
    int64_t writes = 0;  // pixel writes that landed on the buffer

    void Plot(int64_t x, int64_t y);
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
};

struct ReferenceRun {
    ReferenceCanvas canvas;
    Vec4 finalPos[17];
    double angle[5] = {};
    int64_t passWrites[17] = {};  // writes of each of the sixteen passes of the last frame
    int64_t figureWrites = 0;     // writes of all sixteen passes, the mark not included
};

ReferenceCanvas MakeCanvas(int32_t width, int32_t height);

// A run at the start state for a width x height screen; InitHypercube(width) must have run.
ReferenceRun MakeReferenceRun(int32_t width, int32_t height);

// Composes the current frame into run.canvas, counting writes from zero.
void ReferenceRender(ReferenceRun& run);

void ReferenceAdvance(ReferenceRun& run);
