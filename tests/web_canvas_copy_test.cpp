// The web back end's copy onto the canvas (canvas_copy.h), natively: the page's put is this
// test's, onto a canvas of its own, and what the canvas ends up holding is checked against a
// plain copy pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "winapi/display/web/canvas_copy.h"
#include "winapi/display/web/page.h"

namespace {

// The canvas the puts land on, bytes red, green, blue and alpha; and what was put.
struct TestCanvas {
    int width = 0;
    std::vector<uint32_t> pixels;
    int puts = 0;
    DisplayRect lastPut;
} canvas;

uint32_t Rgba(const uint8_t* bgr) { return 0xFF000000u | uint32_t(bgr[0]) << 16 | uint32_t(bgr[1]) << 8 | bgr[2]; }

}  // namespace

void PagePutBand(const void* band, int width, int rows, const DisplayRect& area) {
    ASSERT_EQ(width, canvas.width);
    ASSERT_LE(area.bottom - area.top, rows);
    const uint32_t* from = static_cast<const uint32_t*>(band);
    for (int y = area.top; y < area.bottom; ++y) {
        std::memcpy(&canvas.pixels[size_t(y) * width + area.left], from + size_t(y - area.top) * width + area.left,
                    size_t(area.right - area.left) * 4);
    }
    ++canvas.puts;
    canvas.lastPut = area;
}

namespace {

class CanvasCopyTest : public testing::Test {
protected:
    void Start(int width, int rows) {
        canvas = TestCanvas{};
        canvas.width = width;
        canvas.pixels.assign(size_t(width) * rows, 0x12345678u);
        expected.assign(canvas.pixels.size(), 0x12345678u);  // not known: what the canvas had
        ASSERT_TRUE(PrepareCanvasCopy(copy, width, rows));
        rowLength = (width * 3 + 3) / 4 * 4;
        height = rows;
        bitmap.assign(size_t(rowLength) * rows, 0);
    }
    // Copies `area` of the bitmap (bottom-up, as a DIB's rows) onto the same place of the canvas.
    void Copy(const DisplayRect& area) {
        CopyRowsToCanvas(copy, DisplayBitmapRows{Pixel(area.left, area.top), -rowLength}, area);
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) expected[size_t(y) * canvas.width + x] = Rgba(Pixel(x, y));
        }
    }
    void Fill(const DisplayRect& area, uint8_t red, uint8_t green, uint8_t blue) {
        FillCanvasArea(copy, area, red, green, blue);
        const uint8_t bgr[3] = {blue, green, red};
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) expected[size_t(y) * canvas.width + x] = Rgba(bgr);
        }
    }
    void ExpectCanvas(const char* what) {
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(canvas.pixels[i], expected[i])
                << what << ": pixel " << i % canvas.width << "," << i / canvas.width;
        }
    }
    uint8_t* Pixel(int x, int y) { return &bitmap[size_t(height - 1 - y) * rowLength + size_t(x) * 3]; }

    CanvasCopy copy;
    int height = 0;
    int rowLength = 0;
    std::vector<uint8_t> bitmap;
    std::vector<uint32_t> expected;
};

// Whatever the areas, the bitmaps and the fills between them, the canvas ends up as a plain copy
// would leave it: rows of more than 128 steps of 16 pixels and a ragged end, areas that start
// and end anywhere, and bitmaps mostly black as frames are.
TEST_F(CanvasCopyTest, LeavesTheCanvasAsAPlainCopyWouldWhateverTheAreas) {
    constexpr int kW = 2069, kH = 9;
    Start(kW, kH);
    Copy(DisplayRect{0, 0, kW, kH});
    ExpectCanvas("the first copy, over a canvas not known");
    uint32_t seed = 11;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        if (round % 37 == 20) {
            const uint8_t shade = round % 2 == 0 ? 0 : uint8_t(next() | 1);
            const int left = int(next() % kW);
            Fill(DisplayRect{left, 0, left + 1 + int(next() % (kW - left)), kH}, shade, 0, shade);
            ExpectCanvas("a fill");
            continue;
        }
        std::fill(bitmap.begin(), bitmap.end(), 0);
        const int lit = round % 10 == 5 ? kW * kH : 40;
        for (int i = 0; i < lit; ++i) {
            uint8_t* p = Pixel(int(next() % kW), int(next() % kH));
            p[next() % 3] = uint8_t(next() | 1);
        }
        DisplayRect area = {0, 0, kW, kH};
        if (round % 3 == 1) area = DisplayRect{int(next() % kW), int(next() % kH), kW, kH};
        if (round % 3 == 2) {
            const int left = int(next() % kW);
            area = DisplayRect{left, 1, left + 1 + int(next() % (kW - left)), kH - 1};
        }
        Copy(area);
        ExpectCanvas("a copy");
    }
}

// An area taller than the band goes in several puts, each at most the band's rows, in order.
TEST_F(CanvasCopyTest, AnAreaTallerThanTheBandGoesInSeveralPuts) {
    constexpr int kW = 100, kH = kBandRows * 2 + 5;
    Start(kW, kH);
    for (int y = 0; y < kH; ++y) Pixel(y % kW, y)[2] = uint8_t(y + 1);
    Copy(DisplayRect{3, 0, kW, kH});
    EXPECT_EQ(canvas.puts, 3);
    EXPECT_TRUE(canvas.lastPut.top == 2 * kBandRows && canvas.lastPut.bottom == kH && canvas.lastPut.left == 3);
    ExpectCanvas("a tall area");
    Fill(DisplayRect{0, 1, 7, kH}, 1, 2, 3);
    EXPECT_EQ(canvas.puts, 6);
    ExpectCanvas("a tall fill");
}

}  // namespace
