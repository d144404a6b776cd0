// test_support.h - sets up the production core for a run at a given screen size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "geometry/hypercube.h"
#include "raster/raster.h"

// Owns a zeroed pixel block and points frameBuffer and screenSize at a width x height screen.
struct ScreenFixture {
    std::vector<uint8_t> pixels;

    ScreenFixture(int32_t width, int32_t height) {
        pixels.assign(static_cast<size_t>(FrameByteCount(width, height)), 0);
        screenSize = ScreenSize{width, height};
        frameBuffer = FrameBuffer{width, height, static_cast<int32_t>(FrameRowLength(width)), pixels.data()};
    }
};

// Starts a run of the animation: the buffer above plus the model in its start state.
struct RunFixture : ScreenFixture {
    RunFixture(int32_t width, int32_t height) : ScreenFixture(width, height) { InitHypercube(width); }
};

using PixelSet = std::set<std::pair<int32_t, int32_t>>;

// The pixels of frameBuffer that are not black.
inline PixelSet LitPixels() {
    PixelSet lit;
    for (int32_t y = 0; y < frameBuffer.height; ++y) {
        for (int32_t x = 0; x < frameBuffer.width; ++x) {
            const uint8_t* p = frameBuffer.pixels + y * frameBuffer.rowLength + 3 * x;
            if (p[0] != 0 || p[1] != 0 || p[2] != 0) lit.insert({x, y});
        }
    }
    return lit;
}

inline DrawColor PixelAt(int32_t x, int32_t y) {
    const uint8_t* p = frameBuffer.pixels + y * frameBuffer.rowLength + 3 * x;
    return DrawColor{p[0], p[1], p[2]};
}

inline bool SameColor(const DrawColor& a, const DrawColor& b) {
    return a.blue == b.blue && a.green == b.green && a.red == b.red;
}
