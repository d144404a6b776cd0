// change_tiles.cpp - see change_tiles.h.
#include "render/change_tiles.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kTileSide = 32;
constexpr int32_t kMaxTiles = 256;  // a side
constexpr int32_t kWordsPerBand = kMaxTiles / 64;

struct TileGrid {
    uint64_t marked[kMaxTiles][kWordsPerBand];
    int32_t width = 0;  // the buffer's
    int32_t height = 0;
    int32_t tileWidth = kTileSide;
    int32_t tileHeight = kTileSide;
    int32_t firstBand = kMaxTiles;  // the bands with any mark: [firstBand, lastBand]
    int32_t lastBand = -1;
};

TileGrid grid;

int32_t TileSideFor(int32_t pixels) {
    const int32_t grown = static_cast<int32_t>((int64_t(pixels) + kMaxTiles - 1) / kMaxTiles);
    return grown > kTileSide ? grown : kTileSide;
}

// Marks tile columns [first, last] of one band.
void MarkRun(int32_t band, int32_t first, int32_t last) {
    uint64_t* words = grid.marked[band];
    for (int32_t column = first; column <= last;) {
        const int32_t bit = column % 64;
        const int32_t count = last - column + 1 < 64 - bit ? last - column + 1 : 64 - bit;
        const uint64_t bits = count == 64 ? ~uint64_t(0) : ((uint64_t(1) << count) - 1) << bit;
        words[column / 64] |= bits;
        column += count;
    }
    if (band < grid.firstBand) grid.firstBand = band;
    if (band > grid.lastBand) grid.lastBand = band;
}

int32_t Clamp(int64_t value, int32_t low, int32_t high) {
    return value < low ? low : value > high ? high : static_cast<int32_t>(value);
}

}  // namespace

void ClearChangeTiles(int32_t width, int32_t height) {
    for (int32_t band = grid.firstBand; band <= grid.lastBand; ++band) {
        std::memset(grid.marked[band], 0, sizeof grid.marked[band]);
    }
    grid.width = width;
    grid.height = height;
    grid.tileWidth = TileSideFor(width);
    grid.tileHeight = TileSideFor(height);
    grid.firstBand = kMaxTiles;
    grid.lastBand = -1;
}

void MarkChangedBox(const FrameArea& box) {
    const int32_t left = Clamp(box.left, 0, grid.width), right = Clamp(box.right, 0, grid.width);
    const int32_t bottom = Clamp(box.bottom, 0, grid.height), top = Clamp(box.top, 0, grid.height);
    if (left >= right || bottom >= top) return;
    for (int32_t band = bottom / grid.tileHeight; band <= (top - 1) / grid.tileHeight; ++band) {
        MarkRun(band, left / grid.tileWidth, (right - 1) / grid.tileWidth);
    }
}

void MarkChangedStroke(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // The stroke's pixels lie in its end points' box; within it, a pixel of row y lies between
    // the ideal line's columns at rows y - 1 and y + 1, give or take rounding (the walk's runs
    // start where its error term says, not centred on the line). Taken one row beyond each of
    // a band's end rows, that holds every pixel of the band.
    const int32_t boxLeft = Clamp(x0 < x1 ? x0 : x1, 0, grid.width - 1);
    const int32_t boxRight = Clamp(x0 < x1 ? x1 : x0, 0, grid.width - 1);
    const int32_t lowest = Clamp(y0 < y1 ? y0 : y1, 0, grid.height - 1);
    const int32_t highest = Clamp(y0 < y1 ? y1 : y0, 0, grid.height - 1);
    if ((x0 < 0 && x1 < 0) || (x0 >= grid.width && x1 >= grid.width) || (y0 < 0 && y1 < 0) ||
        (y0 >= grid.height && y1 >= grid.height)) {
        return;
    }
    if (x0 == x1 || y0 == y1) {
        MarkChangedBox(FrameArea{boxLeft, lowest, boxRight + 1, highest + 1});
        return;
    }
    const double slope = double(int64_t(x1) - x0) / double(int64_t(y1) - y0);  // columns a row
    constexpr double kRounding = 2.0;
    for (int32_t band = lowest / grid.tileHeight; band <= highest / grid.tileHeight; ++band) {
        const int64_t from = int64_t(band) * grid.tileHeight > lowest ? int64_t(band) * grid.tileHeight : lowest;
        const int64_t toEnd = int64_t(band + 1) * grid.tileHeight - 1;
        const int64_t to = toEnd < highest ? toEnd : highest;
        const double xFrom = x0 + (double(from - y0) - 1.0) * slope;
        const double xTo = x0 + (double(to - y0) + 1.0) * slope;
        // Clamped as doubles first: a stroke far off the screen has columns no integer holds.
        double low = (xFrom < xTo ? xFrom : xTo) - kRounding;
        double high = (xFrom < xTo ? xTo : xFrom) + kRounding;
        if (low > boxRight || high < boxLeft) continue;
        if (low < boxLeft) low = boxLeft;
        if (high > boxRight) high = boxRight;
        const int32_t left = static_cast<int32_t>(std::floor(low));
        const int32_t right = static_cast<int32_t>(std::ceil(high));
        if (left > right) continue;
        MarkRun(band, left / grid.tileWidth, right / grid.tileWidth);
    }
}

namespace {

void AddClipped(FrameArea r, const FrameArea& within, ChangedRectangles& out) {
    if (r.left < within.left) r.left = within.left;
    if (r.right > within.right) r.right = within.right;
    if (r.bottom < within.bottom) r.bottom = within.bottom;
    if (r.top > within.top) r.top = within.top;
    if (r.left < r.right && r.bottom < r.top) out.rect[out.count++] = r;
}

}  // namespace

void ReadChangeTiles(const FrameArea& within, ChangedRectangles& out) {
    out.count = 0;
    for (int32_t band = grid.firstBand; band <= grid.lastBand; ++band) {
        const uint64_t* words = grid.marked[band];
        const FrameArea rows = {0, band * grid.tileHeight, 0, (band + 1) * grid.tileHeight};
        // A band has at most kMaxTiles / 2 runs. Where they might not fit beside one rectangle
        // for each band after it, the band becomes one rectangle: there is always room.
        const int32_t bandsAfter = grid.lastBand - band;
        const bool wholeBand = out.count + kMaxTiles / 2 + bandsAfter > kMaxChangedRectangles;
        int32_t first = -1, last = -1;  // the band's marked columns, for a whole band
        for (int32_t column = 0; column < kMaxTiles;) {
            const uint64_t rest = words[column / 64] >> (column % 64);
            if (rest == 0) {
                column = (column / 64 + 1) * 64;
                continue;
            }
            column += __builtin_ctzll(rest);
            int32_t end = column;  // one past the run
            while (end < kMaxTiles && ((words[end / 64] >> (end % 64)) & 1) != 0) ++end;
            if (first < 0) first = column;
            last = end;
            if (!wholeBand) {
                AddClipped(FrameArea{column * grid.tileWidth, rows.bottom, end * grid.tileWidth, rows.top}, within,
                           out);
            }
            column = end;
        }
        if (wholeBand && first >= 0) {
            AddClipped(FrameArea{first * grid.tileWidth, rows.bottom, last * grid.tileWidth, rows.top}, within, out);
        }
    }
}
