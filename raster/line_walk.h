// line_walk.h - the line walk for the frame renderer's own use.
//
// WalkLine writes exactly the pixels DrawLine writes, in the given colour instead of drawColor,
// and without counting as an outside edit of the buffer (see frameBufferEdits): it is how the
// renderer draws and erases strokes it keeps track of itself.
#pragma once

#include <cstdint>

#include "raster/raster.h"

void WalkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, DrawColor color);

// Writes black over exactly the pixels WalkLine writes, and may also zero the byte after each of
// them: the blue of the pixel to its right, or of the first pixel of the next row. Never writes
// outside the buffer. For erasing strokes of a frame that is redrawn whole afterwards.
void EraseLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
