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
    if (image.behind == nullptr) return;
    uint64_t& word = BehindWord(image, y, group);
    const uint64_t bit = GroupBit(group);
    if ((word & bit) == 0) return;
    word &= ~bit;
    // What the group now holds is the shown buffer's, lit or not.
    if (image.mayBeLit != nullptr) image.mayBeLit[int64_t(y) * image.writtenWordsPerRow + group / 64] |= bit;
    const int left = group * kWrittenColumns;
    const int right = std::min(image.width, left + kWrittenColumns);
    const int64_t at = int64_t(y) * image.pitch + int64_t(left) * image.bytesPerPixel;
    std::memcpy(image.pixels + at, image.behindSource + at, static_cast<size_t>(right - left) * image.bytesPerPixel);
}

void CatchUpColumns(const DisplayImage& image, int y, int from, int to) {
    if (image.behind == nullptr || from >= to) return;
    for (int group = from / kWrittenColumns; group <= (to - 1) / kWrittenColumns; ++group) {
        CatchUpGroup(image, y, group);
    }
}

void ReadyAreaToWrite(const DisplayImage& image, const DisplayRect& r) {
    if (image.behind == nullptr || RectIsEmpty(r)) return;
    const WriteEdges edges = EdgesOf(image, r.left, r.right);
    for (int y = r.top; y < r.bottom; ++y) {
        CatchUpEdges(image, y, edges);
        uint64_t* behind = image.behind + int64_t(y) * image.writtenWordsPerRow;
        ForGroups(edges.wholeFirst, edges.wholeEnd, [&](int word, uint64_t mask) { behind[word] &= ~mask; });
    }
}

void NoteAreaWritten(const DisplayImage& image, const DisplayRect& r) {
    for (int y = r.top; y < r.bottom; ++y) {
        const int64_t row = int64_t(y) * image.writtenWordsPerRow;
        if (image.written != nullptr) NoteWrittenColumns(image.written + row, r.left, r.right);
        if (image.mayBeLit != nullptr) NoteWrittenColumns(image.mayBeLit + row, r.left, r.right);
    }
}

uint64_t* ReadyToCopyArea(const DisplayImage& image, const DisplayRect& r) {
    if (image.behind == nullptr || RectIsEmpty(r)) return nullptr;
    const uintptr_t top = reinterpret_cast<uintptr_t>(image.pixels + int64_t(r.top) * image.pitch);
    const bool onLines = top % 64 == 0 && (image.pitch % 64 == 0 || r.bottom - r.top == 1);
    if (image.written == nullptr || image.mayBeLit == nullptr || !onLines) {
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
    return image.behind;
}
