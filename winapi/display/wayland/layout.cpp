// layout.cpp - see layout.h.
#include "winapi/display/wayland/layout.h"

#include <algorithm>
#include <cmath>

#include "winapi/display/written_bits.h"

namespace {

// 1280 points on an output of 1920 pixels over 1536 points give 1600. An unknown size (from 0)
// leaves the value as it is.
int Scaled(int value, int to, int from) {
    return from > 0 ? static_cast<int>(std::lround(double(value) * to / from)) : value;
}

}  // namespace

// Relayout keeps its buffers when this is true, so every field that affects them must be compared.
bool SameBufferLayout(const BufferLayout& a, const BufferLayout& b) {
    return a.width == b.width && a.height == b.height && a.scale == b.scale && a.viewWidth == b.viewWidth &&
           a.viewHeight == b.viewHeight;
}

BufferLayout LayoutForWindow(int width, int height, bool fullscreen, const OutputMeasure& output, bool viewports) {
    BufferLayout layout;
    if (fullscreen && width == output.points.width && height == output.points.height) {
        layout.width = output.pixels.width;  // the output's pixels, whatever its scale
        layout.height = output.pixels.height;
    } else {
        layout.width = Scaled(width, output.pixels.width, output.points.width);
        layout.height = Scaled(height, output.pixels.height, output.points.height);
    }
    // Also keeps the division below from dividing by zero.
    if (width <= 0 || height <= 0 || layout.width <= 0 || layout.height <= 0)
        return BufferLayout{width, height, 1, 0, 0};
    // 800 x 600 points at 2 give 1600 x 1200, declared at scale 2. At 1.5 they give 1200 x 900: no
    // whole factor fits, so a viewport shows them over 800 x 600.
    const int whole = layout.width / width;
    if (whole >= 1 && layout.width == width * whole && layout.height == height * whole) {
        layout.scale = whole;
    } else if (viewports) {
        layout.viewWidth = width;
        layout.viewHeight = height;
    } else {
        layout = BufferLayout{width * output.scale, height * output.scale, output.scale, 0, 0};
    }
    return layout;
}

namespace {

// Appends the runs of set bits of word `word` of row y, as bytes of the image.
void AppendRuns(uint64_t run, int y, int word, int width, int stride, std::vector<CopyRun>& runs) {
    while (run != 0) {
        const int first = __builtin_ctzll(run);
        const uint64_t rest = ~(run >> first);
        // `rest` is 0 only for a full word, where counting trailing zeros would be undefined.
        const int length = rest == 0 ? 64 - first : __builtin_ctzll(rest);  // the set bits from `first` on
        // A run reaching bit 63 is the last, and ending there avoids a shift by 64.
        run = length + first == 64 ? 0 : run & ~(((uint64_t(1) << length) - 1) << first);
        const int left = (word * 64 + first) * kWrittenColumns;
        // The last group may pass the image's edge: at width 100, columns 96 to 112 are cut to 4
        // pixels, 16 bytes.
        const int right = std::min(width, left + length * kWrittenColumns);
        runs.push_back(CopyRun{int64_t(y) * stride + int64_t(left) * 4, (right - left) * 4});
    }
}

}  // namespace

void ListCatchUpRuns(const CatchUpBits& bits, int top, int bottom, std::vector<CopyRun>& copies,
                     std::vector<CopyRun>& clears) {
    copies.clear();
    clears.clear();
    for (int y = top; y < bottom; ++y) {
        const int64_t row = int64_t(y) * bits.wordsPerRow;
        for (int word = 0; word < bits.wordsPerRow; ++word) {
            const uint64_t behind = bits.behind[row + word];
            if (behind == 0) continue;
            bits.behind[row + word] = 0;
            const uint64_t sourceLit = bits.sourceMayBeLit[row + word];
            uint64_t& targetLit = bits.targetMayBeLit[row + word];
            AppendRuns(behind & sourceLit, y, word, bits.width, bits.stride, copies);
            AppendRuns(behind & ~sourceLit & targetLit, y, word, bits.width, bits.stride, clears);
            // Comes last, since the clears need the old marks. With behind 0111, source 0001 and
            // target 1010, bit 0 is copied, bit 1 cleared, and the marks become 1001.
            targetLit = (targetLit & ~behind) | (sourceLit & behind);
        }
    }
}
