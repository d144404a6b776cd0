// image_writes.h - the one contract between the surface and a window image: what a write into
// it must note and do. A back end that needs it makes one ImageWrites for its image and hands it
// out with each lookup (DisplayImage::writes); the surface writes the image only through the
// calls below (and the row copy, with the bits RowCopyBits gives it).
//
// Every set of bits has one layout: per row, `wordsPerRow` words, bit g of word g / 64 for group
// g, the kWrittenColumns (16) pixels that start at the row's first 64-byte line plus 16 g (the
// copy's groups, bitmap_copy.h); the pixels before that line are in no group. For rows that lie
// on 64-byte lines, group g is columns [16 g, 16 g + 16), the last one perhaps short.
//   mayBeLit  the image's marks: a clear bit promises the group is black, so that the copy (and
//             a catch-up) passes over what is black on both sides. The fast copy needs them.
//   written   null, or the groups any write changed, for a back end that copies only those from
//             one buffer to the next. Only for rows on 64-byte lines.
//   behind    null, or, while the buffer handed out is behind the one shown, its groups not yet
//             the image's, whose pixels are at `behindSource`: a write that covers a group whole
//             clears its bit, one that covers it in part copies it first; the back end copies
//             the rest as it presents. Only with `written`.
//
// Error convention: none. An image without writes, or a null set of bits, has nothing to note,
// and the calls that need it do nothing.
#pragma once

#include <cstdint>

#include "winapi/display/display.h"
#include "winapi/display/written_bits.h"

struct ImageWrites {
    int wordsPerRow = 0;
    uint64_t* mayBeLit = nullptr;
    uint64_t* written = nullptr;
    uint64_t* behind = nullptr;
    const uint8_t* behindSource = nullptr;
};

// Copies group `group` of row y from behindSource if its bit is set, and clears the bit.
void CatchUpGroup(const DisplayImage& image, int y, int group);

// Copies every group that columns [from, to) of row y touch, where its bit is set.
void CatchUpColumns(const DisplayImage& image, int y, int from, int to);

// Before every column of an area is written: brings the groups the write covers in part up to
// date, and clears the bits of those it covers whole.
void ReadyAreaToWrite(const DisplayImage& image, const DisplayRect& r);

// Every column of the area is written, with anything: its groups are written and may be lit.
void NoteAreaWritten(const DisplayImage& image, const DisplayRect& r);

// Whether the image takes the fast row copy: 32-bit 0x00RRGGBB in whole words, with marks.
bool TakesRowCopies(const DisplayImage& image);

// Before the row copies (bitmap_copy.h) of an area, one a row: brings up to date what they may
// write in part, and returns the behind bits for them to settle the whole groups with. Null
// where the image is not behind, or where the copies cannot settle them (rows off the cache
// lines, no written bits to note what they change): every group they touch is then brought up
// to date.
uint64_t* ReadyToCopyArea(const DisplayImage& image, const DisplayRect& r);

// The bits of row y for its copy (CopyRowBits), with `behind` from ReadyToCopyArea.
CopyRowBits RowCopyBits(const DisplayImage& image, uint64_t* behind, int y);
