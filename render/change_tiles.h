// change_tiles.h - where a frame changed, finer than one box: a grid of tiles marked along each
// stroke the frame erased or drew, read out as rectangles.
//
// Each stroke marks the tiles its pixels may lie in, worked out a band of tile rows at a time
// from the line's slope, with no cost per pixel. The rectangles are the runs of marked tiles in
// each band: they do not overlap, and together they hold every pixel of every marked stroke.
// Tiles are 32 pixels square; on screens over 8192 pixels a side they grow, so that the grid
// stays 256 by 256 at most.
#pragma once

#include <cstdint>

#include "render/render_frame.h"

// Starts an empty grid for a width x height buffer.
void ClearChangeTiles(int32_t width, int32_t height);

// Marks the tiles the pixels of the line (x0, y0)-(x1, y1), as the line walk draws it, may fall
// in: only the part inside the buffer.
void MarkChangedStroke(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Marks the tiles of a box, clipped to the buffer.
void MarkChangedBox(const FrameArea& box);

// Reads the marked tiles out as rectangles, each clipped to `within`.
void ReadChangeTiles(const FrameArea& within, ChangedRectangles& out);
