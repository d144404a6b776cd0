// mark.h - the small fixed mark drawn in the bottom-left corner of every frame.
//
// A word of seven glyphs, "PAVO-4D", built from 27 straight strokes. The strokes are given in
// buffer coordinates, whose rows count from the bottom of the screen, so a higher row is higher
// on screen and the word reads upright.
#pragma once

#include <cstdint>

#include "raster/raster.h"

struct MarkSegment {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

constexpr int kMarkSegmentCount = 27;

extern const MarkSegment kMarkSegments[kMarkSegmentCount];
extern const DrawColor kMarkColor;  // a dark green: blue 50, green 78, red 40
