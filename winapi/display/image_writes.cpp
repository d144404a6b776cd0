// image_writes.cpp - see image_writes.h.
#include "winapi/display/image_writes.h"

#include <algorithm>
#include <cstring>

#include "winapi/display/written_bits.h"

namespace {

ImageWrites& WritesOf(const DisplayImage& image) { return *image.writes; }

bool Behind(const DisplayImage& image) { return image.writes != nullptr && image.writes->behind != nullptr; }

uint64_t& BehindWord(const DisplayImage& image, int y, int group) {
    const ImageWrites& writes = WritesOf(image);
    return writes.behind[int64_t(y) * writes.wordsPerRow + group / 64];
}

// The pixels of row y before its first 64-byte line, which are in no group.
int RowPhase(const DisplayImage& image, int y) {
    const auto at = reinterpret_cast<uintptr_t>(image.pixels + int64_t(y) * image.pitch);
    return static_cast<int>((64 - at % 64) % 64) / (image.bytesPerPixel > 0 ? image.bytesPerPixel : 4);
}

// Sets the bits of the groups columns [from, to) of row y touch in `row`.
void NoteGroups(const DisplayImage& image, uint64_t* row, int y, int from, int to) {
    const int phase = RowPhase(image, y);
    if (phase == 0) {
        NoteWrittenColumns(row, from, to);
        return;
    }
    if (to <= phase) return;
    const int limit = WritesOf(image).wordsPerRow * 64;
    const int first = from <= phase ? 0 : (from - phase) / kWrittenColumns;
    const int last = std::min(limit - 1, (to - 1 - phase) / kWrittenColumns);
    for (int group = first; group <= last; ++group) row[group / 64] |= uint64_t(1) << (group % 64);
}

uint64_t GroupBit(int group) { return uint64_t(1) << (group % 64); }

// Whether a write of columns [from, to) covers group `group` whole.
bool CoversWhole(const DisplayImage& image, int group, int from, int to) {
    const int left = group * kWrittenColumns;
    return left >= from && std::min(image.width, left + kWrittenColumns) <= to;
}

// Calls `apply(word, mask)` for each word of a row's bits that groups [first, end) lie in, with
// the bits of those groups in it.
template <class Apply>
void ForGroups(int first, int end, Apply apply) {
    for (int group = first; group < end;) {
        const int word = group / 64, low = group % 64;
        const int high = std::min(64, end - word * 64);
        const uint64_t below = high == 64 ? ~uint64_t(0) : (uint64_t(1) << high) - 1;
        apply(word, below & ~((uint64_t(1) << low) - 1));
        group = word * 64 + high;
    }
}

// The groups a write of columns [from, to) touches in each row: only the first and the last can
// be covered in part; [wholeFirst, wholeEnd) are covered whole.
struct WriteEdges {
    int first = 0;
    int last = 0;
    bool firstInPart = false;
    bool lastInPart = false;
    int wholeFirst = 0;
    int wholeEnd = 0;
};

WriteEdges EdgesOf(const DisplayImage& image, int from, int to) {
    WriteEdges e;
    e.first = from / kWrittenColumns;
    e.last = (to - 1) / kWrittenColumns;
    e.firstInPart = !CoversWhole(image, e.first, from, to);
    e.lastInPart = e.last != e.first && !CoversWhole(image, e.last, from, to);
    e.wholeFirst = e.firstInPart ? e.first + 1 : e.first;
    e.wholeEnd = e.lastInPart ? e.last : e.last + 1;
    return e;
}

// Brings the groups a write covers in part up to date in row y.
void CatchUpEdges(const DisplayImage& image, int y, const WriteEdges& edges) {
    if (edges.firstInPart) CatchUpGroup(image, y, edges.first);
    if (edges.lastInPart) CatchUpGroup(image, y, edges.last);
}

}  // namespace

void CatchUpGroup(const DisplayImage& image, int y, int group) {
    if (!Behind(image)) return;
    const ImageWrites& writes = WritesOf(image);
    uint64_t& word = BehindWord(image, y, group);
    const uint64_t bit = GroupBit(group);
    if ((word & bit) == 0) return;
    word &= ~bit;
    // What the group now holds is the shown buffer's, lit or not.
    if (writes.mayBeLit != nullptr) writes.mayBeLit[int64_t(y) * writes.wordsPerRow + group / 64] |= bit;
    const int left = group * kWrittenColumns;
    const int right = std::min(image.width, left + kWrittenColumns);
    const int64_t at = int64_t(y) * image.pitch + int64_t(left) * image.bytesPerPixel;
    std::memcpy(image.pixels + at, writes.behindSource + at, static_cast<size_t>(right - left) * image.bytesPerPixel);
}

void CatchUpColumns(const DisplayImage& image, int y, int from, int to) {
    if (!Behind(image) || from >= to) return;
    for (int group = from / kWrittenColumns; group <= (to - 1) / kWrittenColumns; ++group) {
        CatchUpGroup(image, y, group);
    }
}

void ReadyAreaToWrite(const DisplayImage& image, const DisplayRect& r) {
    if (!Behind(image) || RectIsEmpty(r)) return;
    const WriteEdges edges = EdgesOf(image, r.left, r.right);
    const ImageWrites& writes = WritesOf(image);
    for (int y = r.top; y < r.bottom; ++y) {
        CatchUpEdges(image, y, edges);
        uint64_t* behind = writes.behind + int64_t(y) * writes.wordsPerRow;
        ForGroups(edges.wholeFirst, edges.wholeEnd, [&](int word, uint64_t mask) { behind[word] &= ~mask; });
    }
}

void NoteAreaWritten(const DisplayImage& image, const DisplayRect& r) {
    if (image.writes == nullptr || RectIsEmpty(r)) return;
    const ImageWrites& writes = WritesOf(image);
    for (int y = r.top; y < r.bottom; ++y) {
        const int64_t row = int64_t(y) * writes.wordsPerRow;
        if (writes.written != nullptr) NoteWrittenColumns(writes.written + row, r.left, r.right);
        if (writes.mayBeLit != nullptr) NoteGroups(image, writes.mayBeLit + row, y, r.left, r.right);
    }
}

bool TakesRowCopies(const DisplayImage& image) {
    return image.bytesPerPixel == 4 && image.redMask == 0xFF0000u && image.greenMask == 0xFF00u &&
           image.blueMask == 0xFFu && reinterpret_cast<uintptr_t>(image.pixels) % 4 == 0 && image.pitch % 4 == 0 &&
           image.writes != nullptr && image.writes->mayBeLit != nullptr;
}

uint64_t* ReadyToCopyArea(const DisplayImage& image, const DisplayRect& r) {
    if (!Behind(image) || RectIsEmpty(r)) return nullptr;
    const uintptr_t top = reinterpret_cast<uintptr_t>(image.pixels + int64_t(r.top) * image.pitch);
    const bool onLines = top % 64 == 0 && (image.pitch % 64 == 0 || r.bottom - r.top == 1);
    if (WritesOf(image).written == nullptr || !onLines) {
        for (int y = r.top; y < r.bottom; ++y) CatchUpColumns(image, y, r.left, r.right);
        return nullptr;
    }
    // A short last group covered is not one of the copy's groups: it writes it column by column.
    const WriteEdges edges = EdgesOf(image, r.left, r.right);
    const int shortGroup = image.width / kWrittenColumns;
    const bool shortWhole = image.width % kWrittenColumns != 0 && CoversWhole(image, shortGroup, r.left, r.right);
    if (edges.firstInPart || edges.lastInPart || shortWhole) {
        for (int y = r.top; y < r.bottom; ++y) {
            CatchUpEdges(image, y, edges);
            if (shortWhole) BehindWord(image, y, shortGroup) &= ~GroupBit(shortGroup);
        }
    }
    return WritesOf(image).behind;
}

CopyRowBits RowCopyBits(const DisplayImage& image, uint64_t* behind, int y) {
    const ImageWrites& writes = WritesOf(image);
    const int64_t at = int64_t(y) * writes.wordsPerRow;
    CopyRowBits bits;
    bits.marks = writes.mayBeLit + at;
    if (writes.written != nullptr) bits.written = writes.written + at;
    if (behind != nullptr) bits.behind = behind + at;
    return bits;
}
