// bitmap_copy.h - rows of a 24-bit DIB into a 32-bit window image, fast: words 0x00RRGGBB (every
// true-colour X display's, and Wayland's XRGB8888); and rows converted whole into bytes red,
// green, blue, alpha (a canvas's).
//
// Pure functions of their arguments: no SDL, no globals, so they can be tested and measured on
// their own. StretchDIBits (paint.cpp) uses them for the one image format every true-colour X
// display has.
//
// Most of a frame is black and stays black, so the copy works in groups of kCopyGroup pixels and
// keeps, per row of the window image, a bit per whole group: its "marks". A clear bit promises
// the image's group is black. A group that is black in the source and marked black in the image
// is not written at all; every other group is converted and written whole, and its mark becomes
// what the source holds. Groups lie on the image row's 64-byte cache lines, counted from the
// row's first such line, so a group written is one line written whole.
//
// Three implementations of the same copy: one with SSE2 (every x86-64 machine; its group writes go
// around the cache), one with WebAssembly's SIMD (the page's build, whose canvas keeps no image
// and so takes only ConvertRowToRgba, in the same SIMD) and a portable one for other machines,
// built everywhere so that its tests run on x86-64 too. CopyRow is whichever of them this
// machine takes.
//
// Error convention: none. The caller passes rows that hold the columns it names; marks must
// start all set (nothing known to be black) for a new image of unknown pixels, and must be set
// again by the caller where anything else writes the image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "winapi/display/written_bits.h"

constexpr int kCopyGroup = 16;  // pixels tested for black, converted and written at a time

// One row of `count` 24-bit blue-green-red pixels to 32-bit words 0x00RRGGBB | alpha.
void ConvertRowToXrgb(uint32_t* out, const uint8_t* in, int count, uint32_t alpha);
// The same to words 0x00BBGGRR | alpha: bytes red, green, blue, alpha in memory.
void ConvertRowToRgba(uint32_t* out, const uint8_t* in, int count, uint32_t alpha);

// Columns a copy changed: [first, last), empty when first == last.
struct CopySpan {
    int first = 0;
    int last = 0;
};

// The bits that go with a row copied into: CopyRowBits (written_bits.h).

// Copies columns [left, right) of one row into the window image: `imageRow` is the image's row
// from column 0 (4-byte aligned), `bits` its marks and the rest. `sourceRow` is the source row
// from column 0, `width` the image's width in pixels, `alpha` the bits every image pixel carries
// besides the colour. `ahead` is how far in bytes the source row copied a few rows later lies
// from this one (negative for a bottom-up source): it is fetched while this one is read.
CopySpan CopyRow(uint32_t* imageRow, const CopyRowBits& bits, const uint8_t* sourceRow, int width, int left, int right,
                 uint32_t alpha, ptrdiff_t ahead);

// The same copy without SSE2, as machines without it take it.
CopySpan CopyRowPortable(uint32_t* imageRow, const CopyRowBits& bits, const uint8_t* sourceRow, int width, int left,
                         int right, uint32_t alpha, ptrdiff_t ahead);

// After the rows of one copy and before the image is handed to the display: makes the writes
// that went around the cache visible.
void FinishRowCopies();
