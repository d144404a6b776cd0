// image_writes.cpp - see image_writes.h.
#include "winapi/display/image_writes.h"

#include <algorithm>
#include <cstring>

#include "winapi/display/written_bits.h"

namespace {

uint64_t& BehindWord(const DisplayImage& image, int y, int group) {
    return image.behind[int64_t(y) * image.writtenWordsPerRow + group / 64];
}

uint64_t GroupBit(int group) { return uint64_t(1) << (group % 64); }

}  // namespace

void CatchUpGroup(const DisplayImage& image, int y, int group) {
    if (image.behind == nullptr) return;
    uint64_t& word = BehindWord(image, y, group);
    const uint64_t bit = GroupBit(group);
    if ((word & bit) == 0) return;
    word &= ~bit;
    const int left = group * kWrittenColumns;
    const int right = std::min(image.width, left + kWrittenColumns);
    const int64_t at = int64_t(y) * image.pitch + int64_t(left) * image.bytesPerPixel;
    std::memcpy(image.pixels + at, image.behindSource + at, static_cast<size_t>(right - left) * image.bytesPerPixel);
}

void ReadyToWrite(const DisplayImage& image, int y, int from, int to, bool writesAll) {
    if (image.behind == nullptr || from >= to) return;
    for (int group = from / kWrittenColumns; group <= (to - 1) / kWrittenColumns; ++group) {
        const int left = group * kWrittenColumns;
        const bool whole = left >= from && std::min(image.width, left + kWrittenColumns) <= to;
        if (!whole) {
            CatchUpGroup(image, y, group);
        } else if (writesAll) {
            BehindWord(image, y, group) &= ~GroupBit(group);
        }
    }
}

void CatchUpColumns(const DisplayImage& image, int y, int from, int to) {
    if (image.behind == nullptr || from >= to) return;
    for (int group = from / kWrittenColumns; group <= (to - 1) / kWrittenColumns; ++group) {
        CatchUpGroup(image, y, group);
    }
}

void ReadyAreaToWrite(const DisplayImage& image, const DisplayRect& r) {
    if (image.behind == nullptr) return;
    for (int y = r.top; y < r.bottom; ++y) ReadyToWrite(image, y, r.left, r.right, true);
}

void NoteAreaWritten(const DisplayImage& image, const DisplayRect& r) {
    if (image.written == nullptr) return;
    for (int y = r.top; y < r.bottom; ++y) {
        NoteWrittenColumns(image.written + int64_t(y) * image.writtenWordsPerRow, r.left, r.right);
    }
}

void ReadyToCopyRow(const DisplayImage& image, int y, int from, int to) {
    if (image.behind == nullptr) return;
    const uintptr_t row = reinterpret_cast<uintptr_t>(image.pixels + int64_t(y) * image.pitch);
    if (image.written == nullptr || row % 64 != 0) {
        CatchUpColumns(image, y, from, to);
    } else {
        ReadyToWrite(image, y, from, to, false);
    }
}

void RowCopied(const DisplayImage& image, int y) {
    if (image.behind == nullptr || image.written == nullptr) return;
    uint64_t* behind = image.behind + int64_t(y) * image.writtenWordsPerRow;
    const uint64_t* written = image.written + int64_t(y) * image.writtenWordsPerRow;
    for (int word = 0; word < image.writtenWordsPerRow; ++word) behind[word] &= ~written[word];
}
