// canvas_copy.h - a paint's drawing onto the page's canvas, the web back end's copyRows and
// fillArea: through a band of rows in the canvas's byte order, each kBandRows rows of an area
// converted and put at once, while the band is still in the processor's cache.
//
// Error convention: PrepareCanvasCopy returns false, with the display's error set, when there is
// no memory for the band; the rest cannot fail.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "winapi/display/display.h"

// Rows of the band: a part the host copies (a band of its tiles, 32 rows high on all but the
// widest screens) goes in one put.
constexpr int kBandRows = 64;

struct CanvasCopy {
    int width = 0;
    // kBandRows rows of the canvas's width, bytes red, green, blue and alpha, packed as the
    // canvas takes them: memory of its own, so that a canvas too wide for the module's memory is
    // a failure to say rather than an abort.
    std::unique_ptr<void, decltype(&std::free)> band{nullptr, &std::free};
};

// For a new canvas of width x height.
bool PrepareCanvasCopy(CanvasCopy& copy, int width, int height);

// Puts the rows on the canvas's `area`, which lies inside it.
void CopyRowsToCanvas(CanvasCopy& copy, const DisplayBitmapRows& rows, const DisplayRect& area);

// Fills the canvas's `area`, which lies inside it, with one colour.
void FillCanvasArea(CanvasCopy& copy, const DisplayRect& area, uint8_t red, uint8_t green, uint8_t blue);
