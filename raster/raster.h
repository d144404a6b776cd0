// raster.h - the frame buffer, the drawing colour, clipped pixel writes and the line routine.
//
// The picture the window shows is one screen-sized block of 24-bit pixels (blue, green, red),
// rows stored bottom-up and padded to a multiple of four bytes: the layout of an uncompressed
// bottom-up device-independent bitmap, so the block can be handed to the display as it is.
//
// Coordinates are buffer coordinates: column x from 0 at the left, row y from 0 at the BOTTOM
// line of the screen.
//
// Error convention: there is none to check. Drawing never fails; anything outside the buffer is
// clipped (silently not written). The owner of `frameBuffer` fills in its four fields once, with
// a block of FrameByteCount(width, height) bytes, before the first drawing call.
#pragma once

#include <cstdint>

struct FrameBuffer {
    int32_t width = 0;          // W, pixels
    int32_t height = 0;         // H, pixels
    int32_t rowLength = 0;      // bytes per row: 3*W rounded up to a multiple of 4
    uint8_t* pixels = nullptr;  // rowLength*H bytes, owned by whoever filled in this record
};

struct DrawColor {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
};

extern FrameBuffer frameBuffer;  // the one picture; see the ownership note above
extern DrawColor drawColor;      // read by every pixel write; not passed to the drawing calls

// Counts the calls below that wrote to the buffer. The frame renderer reads it to know whether
// the buffer still holds only its own last frame; code that writes the pixel block directly
// instead must call ClearFrame before the next RenderFrame.
extern uint64_t frameBufferEdits;

// Bytes per row of a buffer `width` pixels wide (3*width rounded up to a multiple of 4).
int64_t FrameRowLength(int64_t width);

// Bytes in the whole pixel block of a width x height buffer.
int64_t FrameByteCount(int64_t width, int64_t height);

// True when a width x height buffer can be drawn: both sides positive and every byte offset,
// up to rowLength*height, representable in an int32. Callers refuse other sizes up front.
bool FrameSizeSupported(int64_t width, int64_t height);

// Sets every byte of the pixel block, padding included, to zero (black).
void ClearFrame();

// Writes drawColor to (x, y) if it lies on the buffer; otherwise writes nothing.
void PlotPixel(int32_t x, int32_t y);

// The integer line walk: an error-accumulator walk with both accumulators starting at zero and
// a strict comparison. For n = max(|dx|, |dy|) >= 1 it writes n + 1 pixels (the first twice) and
// stops one step short of (x1, y1) on every axis that has an extent; for n = 0 it writes (x0, y0).
// Any int32 end points are accepted: differences are taken in 64 bits, and the walk jumps
// straight to the part of the line that lies on the buffer, so the cost follows the pixels that
// can be written, not the length of the line.
void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
