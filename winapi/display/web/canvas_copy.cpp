// canvas_copy.cpp - see canvas_copy.h.
#include "winapi/display/web/canvas_copy.h"

#include <algorithm>
#include <cstddef>

#include "winapi/bitmap_copy.h"
#include "winapi/display/display_errors.h"
#include "winapi/display/web/page.h"

namespace {

// Pixels reach the canvas through one reused band, which PrepareCanvasCopy must first have
// allocated for the canvas's width. A copy converts up to kBandRows rows into it and puts them,
// band after band; a fill writes its colour once and puts the same rows repeatedly. Pixels sit at
// the area's own columns, but rows count from the band's top.
uint32_t* BandRow(CanvasCopy& copy, int row) {
    return static_cast<uint32_t*>(copy.band.get()) + size_t(row) * size_t(copy.width);
}

}  // namespace

bool PrepareCanvasCopy(CanvasCopy& copy, int width, int height) {
    // Frees the old band before the new one is requested, so a failure leaves width 0 and no band.
    copy = CanvasCopy{};
    const size_t bytes = size_t(width) * kBandRows * 4;
    copy.band.reset(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
    if (copy.band == nullptr) return DisplayFailNoImageMemory(width, height);
    copy.width = width;
    return true;
}

// Into the band at the area's own columns, so that one ImageData of the band serves every put.
void CopyRowsToCanvas(CanvasCopy& copy, const DisplayBitmapRows& rows, const DisplayRect& area) {
    for (int top = area.top; top < area.bottom; top += kBandRows) {
        // The last band may be short: rows 10 to 150 go as 64, 64 and 12.
        const int count = std::min(kBandRows, area.bottom - top);
        for (int row = 0; row < count; ++row) {
            // rows.first is the row for area.top, not for canvas row 0.
            const uint8_t* in = rows.first + ptrdiff_t(top + row - area.top) * rows.step;
            ConvertRowToRgba(BandRow(copy, row) + area.left, in, area.right - area.left, 0xFF000000u);
        }
        PagePutBand(copy.band.get(), copy.width, kBandRows, DisplayRect{area.left, top, area.right, top + count});
    }
}

void FillCanvasArea(CanvasCopy& copy, const DisplayRect& area, uint8_t red, uint8_t green, uint8_t blue) {
    const uint32_t pixel = 0xFF000000u | uint32_t(blue) << 16 | uint32_t(green) << 8 | red;  // bytes r, g, b, a
    for (int row = 0; row < kBandRows && row < area.bottom - area.top; ++row) {
        std::fill(BandRow(copy, row) + area.left, BandRow(copy, row) + area.right, pixel);
    }
    for (int top = area.top; top < area.bottom; top += kBandRows) {
        PagePutBand(copy.band.get(), copy.width, kBandRows,
                    DisplayRect{area.left, top, area.right, std::min(top + kBandRows, area.bottom)});
    }
}
