// render_frame.h - composes one complete frame of the animation in `frameBuffer`.
//
// The frame for the current angles is: the figure colour taken from angles 1 to 3, a cleared
// buffer, the sixteen vertices moved to their new pose one at a time with the whole edge list
// redrawn after each (so the frame shows the new figure together with the in-between shapes that
// join it to the previous pose), and the corner mark on top.
//
// The caller owns the order of a run: InitHypercube and the frame buffer first, then per frame
// RenderFrame, show the buffer, AdvanceAngles.
//
// What the renderer relies on between calls: it erases the strokes of its own last frame instead
// of clearing the whole buffer, so the buffer must still hold exactly that frame. Writes through
// the raster calls (ClearFrame, PlotPixel, DrawLine) are counted (frameBufferEdits) and make the
// next frame start with a full clear. Any other write to the pixel block is invisible to it:
// whoever writes the block directly must call ClearFrame before the next RenderFrame. A new
// buffer record, or vertices that do not start where the last frame left them, also mean a full
// clear.
//
// RenderFrame leaves drawColor set to kMarkColor, as drawing the mark last leaves it, even in a
// frame where the mark is not drawn again (its pixels were untouched): the colour a frame ends
// with does not depend on what changed in it.
#pragma once

#include <cstdint>

#include "raster/raster.h"

// The figure colour for the current angles: round(255 * cos(angle k)) modulo 256 for blue (k = 1),
// green (k = 2) and red (k = 3). A negative cosine wraps round: -255 gives 1, -1 gives 255.
DrawColor FigureColor();

// Composes the frame for the current angles. Does not advance them.
void RenderFrame();

// A rectangle of buffer coordinates: columns [left, right), rows [bottom, top).
struct FrameArea {
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t top = 0;
};

// Where the last RenderFrame may have changed the buffer: outside this area every pixel is what
// it was before that call. The whole buffer when the frame began with a full clear. Lets a
// caller that shows the buffer copy only this area when the screen already shows the frame
// before.
FrameArea ChangedArea();

// The changed area in finer pieces: rectangles within ChangedArea's rows that do not overlap and
// together hold every pixel the last RenderFrame changed (most of the box between the strokes
// is left out). Their columns are whole tiles (32 wide on screens up to 8192 pixels), clipped
// only to the buffer: a copy of a part then starts and ends on whole lines of memory at every
// pixel size up to 4 bytes, and the columns past the changed area hold what the last frame
// did. One rectangle, the whole buffer, after a frame that began with a full clear.
// Worked out from the frame's strokes on the first call after RenderFrame, so that a caller that
// never asks pays nothing for it.
constexpr int32_t kMaxChangedRectangles = 1024;
struct ChangedRectangles {
    FrameArea rect[kMaxChangedRectangles];
    int32_t count = 0;
};
const ChangedRectangles& ChangedParts();
