// Line walk and pixel writes: exact pixel sets, clipping, row layout, far-apart end points.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "raster/line_walk.h"
#include "raster/raster.h"
#include "tests/support/reference_model.h"
#include "tests/support/test_support.h"

namespace {

using Pixel = std::pair<int64_t, int64_t>;

struct LineCase {
    int32_t x0, y0, x1, y1;
    std::vector<Pixel> writes;  // every write of the walk, in order
};

const LineCase kLineCases[] = {
    {5, 7, 5, 7, {{5, 7}}},
    {0, 0, 3, 0, {{0, 0}, {0, 0}, {1, 0}, {2, 0}}},
    {0, 0, 2, 2, {{0, 0}, {0, 0}, {1, 1}}},
    {0, 0, 4, 2, {{0, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}}},
    {2, 5, 0, 0, {{2, 5}, {2, 5}, {2, 4}, {1, 3}, {1, 2}, {1, 1}}},
    {0, 0, 0, -3, {{0, 0}, {0, 0}, {0, -1}, {0, -2}}},
};

std::vector<Pixel> WalkWrites(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::vector<Pixel> writes;
    ReferenceWalk(x0, y0, x1, y1, [&](int64_t x, int64_t y) { writes.push_back({x, y}); });
    return writes;
}

PixelSet OnScreen(const std::vector<Pixel>& writes, int32_t width, int32_t height) {
    PixelSet set;
    for (auto [x, y] : writes) {
        if (x >= 0 && x < width && y >= 0 && y < height) set.insert({int32_t(x), int32_t(y)});
    }
    return set;
}

TEST(LineWalk, WritesExactlyTheDocumentedPixels) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        EXPECT_EQ(WalkWrites(c.x0, c.y0, c.x1, c.y1), c.writes);

        ScreenFixture screen(16, 16);
        drawColor = DrawColor{1, 2, 3};
        DrawLine(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(LitPixels(), OnScreen(c.writes, 16, 16));
    }
}

TEST(LineWalk, EndsOneStepShortOfTheEndPoint) {
    struct {
        int32_t x0, y0, x1, y1;
        Pixel last;
    } cases[] = {
        {10, 1, 13, 20, {12, 19}},
        {30, 3, 8, 10, {9, 9}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WalkWrites(c.x0, c.y0, c.x1, c.y1).back(), c.last);
    }
}

TEST(PlotPixel, ClipsAtTheBufferEdges) {
    ScreenFixture screen(10, 6);
    drawColor = DrawColor{9, 8, 7};
    const int32_t outside[][2] = {{10, 0}, {0, 6}, {-1, 0}, {0, -1}, {INT32_MAX, 3}, {3, INT32_MIN}};
    for (const auto& p : outside) PlotPixel(p[0], p[1]);
    EXPECT_TRUE(LitPixels().empty());
    PlotPixel(9, 5);
    PlotPixel(0, 0);
    EXPECT_EQ(LitPixels(), (PixelSet{{0, 0}, {9, 5}}));
    EXPECT_TRUE(SameColor(PixelAt(9, 5), DrawColor{9, 8, 7}));
    const uint8_t* topRight = frameBuffer.pixels + 5 * frameBuffer.rowLength + 27;
    EXPECT_EQ(topRight[0], 9);  // blue first, red last
    EXPECT_EQ(topRight[2], 7);
}

TEST(FrameBuffer, RowsStartOnFourByteBoundariesAndPaddingStaysBlack) {
    for (int32_t width : {1, 2, 3, 5, 7, 1023}) {
        SCOPED_TRACE(width);
        ScreenFixture screen(width, 4);
        EXPECT_EQ(frameBuffer.rowLength % 4, 0);
        EXPECT_GE(frameBuffer.rowLength, 3 * width);
        EXPECT_LT(frameBuffer.rowLength, 3 * width + 4);
        drawColor = DrawColor{255, 255, 255};
        DrawLine(width - 1, 0, width - 1, 4);  // the last column, every row
        DrawLine(0, 3, width, 3);              // the whole top row
        for (int32_t y = 0; y < 4; ++y) {
            const uint8_t* row = frameBuffer.pixels + y * frameBuffer.rowLength;
            EXPECT_EQ(row[3 * (width - 1)], 255) << "row " << y << " sheared";
            for (int32_t b = 3 * width; b < frameBuffer.rowLength; ++b) EXPECT_EQ(row[b], 0);
        }
        ClearFrame();
        EXPECT_TRUE(LitPixels().empty());
    }
}

// Lines far larger than the screen: the on-screen part must be exactly the walk's.
TEST(LineWalk, FarApartEndPointsDrawTheWalksOnScreenPixels) {
    ScreenFixture screen(1024, 768);
    drawColor = DrawColor{1, 1, 1};
    DrawLine(-1000000000, 5, 1000000000, 6);  // y would move only after the last iteration
    PixelSet row5;
    for (int32_t x = 0; x < 1024; ++x) row5.insert({x, 5});
    EXPECT_EQ(LitPixels(), row5);

    ClearFrame();
    DrawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);  // both axes step after the first
    PixelSet diagonal;
    // x(k) = INT32_MIN + k - 1 for k >= 1: on screen where that equals y, at x = y = 0..767.
    for (int32_t i = 0; i < 768; ++i) diagonal.insert({i, i});
    EXPECT_EQ(LitPixels(), diagonal);

    ClearFrame();
    DrawLine(INT32_MAX, 700, INT32_MIN, 700);
    EXPECT_EQ(LitPixels().size(), 1024u);
    ClearFrame();
    DrawLine(10, 10, INT32_MAX, 10);  // starts on screen, leaves it for good
    EXPECT_EQ(LitPixels().size(), 1014u);
}

// The closed-form jump must land on the walk's pixels wherever it clips.
TEST(LineWalk, ClippedLinesMatchTheLiteralWalk) {
    std::mt19937 random(12345);
    const int32_t sizes[][2] = {{1, 1}, {7, 5}, {64, 48}, {13, 200}};
    for (const auto& size : sizes) {
        const int32_t w = size[0], h = size[1];
        std::uniform_int_distribution<int32_t> nearX(-3 * w - 5, 4 * w + 5);
        std::uniform_int_distribution<int32_t> nearY(-3 * h - 5, 4 * h + 5);
        std::uniform_int_distribution<int32_t> far(-200000, 200000);
        for (int i = 0; i < 3000; ++i) {
            const bool wide = i % 4 == 3;
            const int32_t x0 = wide ? far(random) : nearX(random);
            const int32_t y0 = nearY(random);
            const int32_t x1 = nearX(random);
            const int32_t y1 = wide ? far(random) : nearY(random);
            ScreenFixture screen(w, h);
            drawColor = DrawColor{200, 100, 50};
            DrawLine(x0, y0, x1, y1);
            ReferenceCanvas canvas = MakeCanvas(w, h);
            canvas.color = drawColor;
            canvas.Line(x0, y0, x1, y1);
            ASSERT_EQ(screen.pixels, canvas.pixels)
                << w << "x" << h << ": " << x0 << "," << y0 << " -> " << x1 << "," << y1;
        }
    }
}

// Erasing blackens exactly the walk's pixels; the only other bytes it may change are the ones
// just after those pixels, and only to zero. Nothing outside the buffer is touched, also where
// the walk ends on the last pixel of a buffer without row padding.
TEST(EraseLine, BlackensTheWalkAndAtMostZeroesTheByteAfterEachPixel) {
    std::mt19937 random(777);
    const int32_t sizes[][2] = {{1, 1}, {4, 3}, {5, 4}, {7, 5}, {64, 48}};  // 4 and 64: no padding
    constexpr size_t kGuard = 8;
    for (const auto& size : sizes) {
        const int32_t w = size[0], h = size[1];
        const size_t bytes = static_cast<size_t>(FrameByteCount(w, h));
        std::uniform_int_distribution<int32_t> nearX(-w - 3, 2 * w + 3);
        std::uniform_int_distribution<int32_t> nearY(-h - 3, 2 * h + 3);
        for (int i = 0; i < 2000; ++i) {
            const bool toLastPixel = i % 5 == 0;
            const int32_t x0 = nearX(random), y0 = nearY(random);
            const int32_t x1 = toLastPixel ? w : nearX(random);  // ends past (w-1, h-1)
            const int32_t y1 = toLastPixel ? h : nearY(random);
            std::vector<uint8_t> block(bytes + kGuard);
            for (size_t b = 0; b < block.size(); ++b) block[b] = static_cast<uint8_t>(1 + b % 251);
            const std::vector<uint8_t> before = block;
            frameBuffer = FrameBuffer{w, h, static_cast<int32_t>(FrameRowLength(w)), block.data()};
            EraseLine(x0, y0, x1, y1);

            ReferenceCanvas canvas = MakeCanvas(w, h);
            std::copy(before.begin(), before.begin() + bytes, canvas.pixels.begin());
            canvas.color = DrawColor{0, 0, 0};
            canvas.Line(x0, y0, x1, y1);
            SCOPED_TRACE(testing::Message() << w << "x" << h << ": " << x0 << "," << y0 << " -> " << x1 << "," << y1);
            std::set<size_t> afterPixel;  // the byte after each pixel the walk writes
            for (auto [x, y] : OnScreen(WalkWrites(x0, y0, x1, y1), w, h)) {
                afterPixel.insert(static_cast<size_t>(y * FrameRowLength(w) + 3 * x + 3));
            }
            for (size_t b = 0; b < bytes; ++b) {
                if (block[b] == canvas.pixels[b]) continue;
                ASSERT_TRUE(block[b] == 0 && afterPixel.count(b) == 1) << "byte " << b;
            }
            for (size_t b = bytes; b < block.size(); ++b) ASSERT_EQ(block[b], before[b]);
        }
    }
}

TEST(FrameSize, RefusesSizesWhoseOffsetsLeaveInt32) {
    EXPECT_TRUE(FrameSizeSupported(1, 1));
    EXPECT_TRUE(FrameSizeSupported(3840, 2160));
    EXPECT_TRUE(FrameSizeSupported(32768, 21845));
    EXPECT_FALSE(FrameSizeSupported(32768, 32768));
    EXPECT_FALSE(FrameSizeSupported(0, 10));
    EXPECT_FALSE(FrameSizeSupported(10, -1));
    EXPECT_FALSE(FrameSizeSupported(int64_t(1) << 40, 1));
    EXPECT_EQ(FrameRowLength(1023), 3072);
    EXPECT_EQ(FrameRowLength(1366), 4100);
}

}  // namespace
