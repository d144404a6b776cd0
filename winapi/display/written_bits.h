// written_bits.h - which columns of the window image were written: a bit per 16 columns.
//
// A back end that shows the image through several buffers copies between them only what was
// written; whatever writes into the image says what it wrote here (ImageWrites' written bits,
// image_writes.h). Row
// by row, bit g of word g / 64 stands for columns [16 g, 16 g + 16), counted from column 0.
#pragma once

#include <cstdint>

constexpr int kWrittenColumns = 16;

// Words of written bits one row of a `width`-pixel image needs.
constexpr int WrittenWords(int width) { return ((width + kWrittenColumns - 1) / kWrittenColumns + 63) / 64; }

// Sets the bits of columns [from, to) of one row.
inline void NoteWrittenColumns(uint64_t* row, int from, int to) {
    for (int bit = from / kWrittenColumns; bit * kWrittenColumns < to; ++bit) {
        row[bit / 64] |= uint64_t(1) << (bit % 64);
    }
}

// The bits of one image row that go with a row copy (bitmap_copy.h), each the row's words of
// ImageWrites (image_writes.h):
//   marks    the row's marks;
//   written  null, or the row's written bits: the copy sets the columns it changes;
//   behind   null, or for a row on a cache line of an image behind the one shown: every whole
//            group the copy covers holds the source after it, those it passes over as black
//            included, so their bits are cleared, and each that was set counts as changed.
struct CopyRowBits {
    uint64_t* marks = nullptr;
    uint64_t* written = nullptr;
    uint64_t* behind = nullptr;
};
