// Whole frames: against the figures of the first frames, the literal steps, and the mark.
#include <cstdio>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "geometry/hypercube.h"
#include "render/mark.h"
#include "render/render_frame.h"
#include "tests/support/reference_model.h"
#include "tests/support/test_support.h"

namespace {

const DrawColor kWhite = {255, 255, 255};

// Only white pixels are collected, which keeps the mark out of the count. The square runs from 358
// to 666 across and from 230 to 538 up, 308 steps a side, with y counted from the bottom row.
TEST(FirstFrame, IsTheWhiteSquareWithHalfDiagonalsToTheCentre) {
    RunFixture run(1024, 768);
    RenderFrame();
    PixelSet figure;
    for (const auto& p : LitPixels()) {
        const DrawColor c = PixelAt(p.first, p.second);
        if (SameColor(c, kWhite)) figure.insert(p);
    }
    // The outline has 4 * 308 = 1232 pixels. Each half-diagonal adds the 153 between its corner
    // and the centre, 612 in all, and the centre adds one: 1232 + 612 + 1 = 1845.
    EXPECT_EQ(figure.size(), 1845u);
    const std::pair<int32_t, int32_t> lit[] = {{358, 230}, {666, 230}, {358, 538}, {512, 384},  // corners and centre
                                               {511, 383}, {511, 385}, {513, 383}, {513, 385},  // half-diagonal ends
                                               {500, 230}, {358, 400}};
    for (const auto& p : lit) EXPECT_TRUE(figure.count(p)) << p.first << "," << p.second;
    // The whole side between the corners at 358 and 666, so a gap in the line cannot hide behind a
    // right total.
    for (int32_t x = 359; x < 666; ++x) EXPECT_TRUE(figure.count({x, 230})) << x;
}

struct FrameFigures {
    int frame;
    int64_t writes;  // pixel writes of the sixteen passes
    DrawColor color;
};

TEST(ReferenceModel, ReproducesTheDocumentedWriteCountsAndColours) {
    const FrameFigures cases[] = {
        {1, 48560, {255, 255, 255}},
        {2, 81752, {254, 255, 255}},
        {3, 86408, {252, 253, 254}},
    };
    InitHypercube(1024);
    ReferenceRun run = MakeReferenceRun(1024, 768);
    for (const FrameFigures& c : cases) {
        ReferenceRender(run);
        EXPECT_EQ(run.figureWrites, c.writes) << "frame " << c.frame;
        // The mark is drawn last, on top of the figure, so its colour is the one the canvas is
        // left with.
        EXPECT_TRUE(SameColor(run.canvas.color, kMarkColor));
        if (c.frame == 1) {
            // A line of n steps writes n + 1 pixels, as the walk writes its start twice, and a
            // line whose ends coincide writes one. From 358 to 512 is 154 steps, so four
            // half-diagonals give 4 * 155. The other 28 of a hypercube's 32 edges are single
            // points here.
            EXPECT_EQ(run.passWrites[1], 4 * 155 + 28);
        }
        ReferenceAdvance(run);
    }
}

TEST(FigureColour, ComesFromTheAnglesBeforeTheAdvance) {
    // Frame numbers must ascend, because the angles are only ever advanced from one case to the
    // next. Colours are listed as blue, green, red.
    struct {
        int frame;
        DrawColor color;
    } cases[] = {
        {1, {255, 255, 255}},
        {2, {254, 255, 255}},
        {3, {252, 253, 254}},
        {10, {197, 220, 233}},
        {42, {1, 63, 168}}  // 255 * cos(pi) = -255 wraps to 1, not 0,
    };
    RunFixture run(1024, 768);
    int frame = 1;
    for (const auto& c : cases) {
        // Frame n is drawn after n - 1 advances: none for frame 1, 41 for frame 42. The counter
        // lives outside the outer loop, so each case goes on from the last. Nothing needs drawing,
        // as the colour depends on the angles alone.
        for (; frame < c.frame; ++frame) AdvanceAngles();
        const DrawColor color = FigureColor();
        EXPECT_EQ(color.blue, c.color.blue) << "frame " << c.frame;
        EXPECT_EQ(color.green, c.color.green) << "frame " << c.frame;
        EXPECT_EQ(color.red, c.color.red) << "frame " << c.frame;
    }
}

// Every frame, whole buffer, byte for byte, against the literal steps.
void ExpectFramesMatchReference(int32_t width, int32_t height, int frames) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    RunFixture production(width, height);
    ReferenceRun reference = MakeReferenceRun(width, height);
    for (int frame = 1; frame <= frames; ++frame) {
        RenderFrame();
        ReferenceRender(reference);
        ASSERT_EQ(production.pixels, reference.canvas.pixels) << "frame " << frame;
        AdvanceAngles();
        ReferenceAdvance(reference);
    }
}

// The sizes cover rows without padding (1024 pixels, 3072 bytes) and with it: 1366 pixels take
// 4098 bytes, padded to 4100, and 1023 take 3069, padded to 3072. At 1x1 and 7x5 nearly everything
// is clipped.
TEST(RenderFrame, MatchesTheLiteralStepsFrameAfterFrame) {
    ExpectFramesMatchReference(1024, 768, 300);
    ExpectFramesMatchReference(1366, 768, 60);
    ExpectFramesMatchReference(1, 1, 200);
    ExpectFramesMatchReference(7, 5, 200);
    ExpectFramesMatchReference(64, 48, 200);
    ExpectFramesMatchReference(1023, 767, 60);
}

TEST(RenderFrame, OnlyBlackTheFigureColourAndTheMarkColourAppear) {
    RunFixture run(641, 480);
    for (int frame = 1; frame <= 120; ++frame) {
        // Must be read before AdvanceAngles, which moves the angles the colour comes from. A
        // stroke left over from an earlier frame then appears as a third colour once the colour
        // has changed.
        const DrawColor figure = FigureColor();
        RenderFrame();
        for (const auto& p : LitPixels()) {
            const DrawColor c = PixelAt(p.first, p.second);
            ASSERT_TRUE(SameColor(c, figure) || SameColor(c, kMarkColor))
                << "frame " << frame << " pixel " << p.first << "," << p.second;
        }
        AdvanceAngles();
    }
}

// Outside the area the renderer reports as changed, and outside its finer parts, every pixel is
// what it was before. The parts lie in the area's rows, in whole tiles' columns within the
// buffer, and do not overlap.
TEST(RenderFrame, ChangedAreaAndItsPartsHoldEveryChangedPixel) {
    // Widths that are no multiple of the 32-pixel tile leave a narrow last column: 33 is one tile
    // and a single pixel, 2069 is 64 tiles and 21 pixels.
    for (const auto& size :
         {std::pair{640, 480}, std::pair{200, 100}, std::pair{1920, 1080}, std::pair{33, 2069}, std::pair{2069, 40}}) {
        RunFixture run(size.first, size.second);
        std::vector<uint8_t> before = run.pixels;
        int partial = 0;
        int64_t partsArea = 0, boxArea = 0;
        std::vector<uint8_t> inPart(static_cast<size_t>(size.first) * size.second);
        for (int frame = 1; frame <= 300; ++frame) {
            RenderFrame();
            // Both reports describe the frame just rendered. Left and bottom are included, right
            // and top are not, so right - left is the width.
            const FrameArea area = ChangedArea();
            const ChangedRectangles& parts = ChangedParts();
            // Counts the frames whose area is narrower or lower than the buffer.
            partial += area.right - area.left < size.first || area.top - area.bottom < size.second;
            std::fill(inPart.begin(), inPart.end(), 0);
            for (int i = 0; i < parts.count; ++i) {
                const FrameArea& r = parts.rect[i];
                ASSERT_TRUE(r.left >= 0 && r.right <= size.first && r.bottom >= area.bottom && r.top <= area.top &&
                            r.left < r.right && r.bottom < r.top)
                    << "frame " << frame << " part " << i;
                // Parts begin on a tile boundary and end on one, except at the right edge of the
                // buffer. At width 200 the last tile covers columns 192 to 199, so its right is
                // 200.
                ASSERT_TRUE(r.left % 32 == 0 && (r.right % 32 == 0 || r.right == size.first))
                    << "frame " << frame << " part " << i << " columns " << r.left << " to " << r.right;
                for (int32_t y = r.bottom; y < r.top; ++y) {
                    for (int32_t x = r.left; x < r.right; ++x) {
                        // The increment yields the old value: 0 the first time a part covers the
                        // pixel, 1 if a second part does. It also leaves the pixel marked for the
                        // check further down.
                        ASSERT_EQ(inPart[static_cast<size_t>(y) * size.first + x]++, 0)
                            << "parts overlap at " << x << "," << y;
                    }
                }
                partsArea += int64_t(r.right - r.left) * (r.top - r.bottom);
            }
            boxArea += int64_t(area.right - area.left) * (area.top - area.bottom);
            for (int32_t y = 0; y < size.second; ++y) {
                for (int32_t x = 0; x < size.first; ++x) {
                    // Pixels inside a part may or may not have changed. Reporting too much is
                    // allowed here, missing a changed pixel is not.
                    if (inPart[static_cast<size_t>(y) * size.first + x] != 0) continue;
                    const size_t at = static_cast<size_t>(y * frameBuffer.rowLength + 3 * x);
                    ASSERT_TRUE(std::equal(&before[at], &before[at] + 3, &run.pixels[at]))
                        << size.first << "x" << size.second << " frame " << frame << " pixel " << x << "," << y;
                }
            }
            // Each frame is compared with the one right before it, so the copy is renewed only
            // after the check.
            before = run.pixels;
            AdvanceAngles();
        }
        if (size.first >= 640) {
            EXPECT_GT(partial, 250) << "the area should rarely be everything";
            if (size.first >= 1920) {
                // Summed over all 300 frames, the parts must stay below 70 % of the box: for a box
                // total of 1,000,000 pixels, fewer than 700,000.
                EXPECT_LT(partsArea, boxArea * 7 / 10) << "the parts should leave out much of the box";
            }
        }
        std::printf("%dx%d: parts %.1f %% of the box\n", size.first, size.second,
                    100.0 * double(partsArea) / double(boxArea));
    }
}

TEST(Mark, Has27StrokesInsideItsCorner) {
    // 27 different strokes: none repeated (either way round), none a single point.
    std::set<std::array<int32_t, 4>> strokes;
    for (const MarkSegment& s : kMarkSegments) {
        EXPECT_FALSE(s.x0 == s.x1 && s.y0 == s.y1) << s.x0 << "," << s.y0;
        // Ends are put in order, by x and then y, before the stroke is stored. (40, 30) to (32,
        // 27) becomes (32, 27) to (40, 30), so a stroke drawn once each way counts once and the
        // total falls short.
        const bool forward = std::make_pair(s.x0, s.y0) < std::make_pair(s.x1, s.y1);
        strokes.insert(forward ? std::array<int32_t, 4>{s.x0, s.y0, s.x1, s.y1}
                               : std::array<int32_t, 4>{s.x1, s.y1, s.x0, s.y0});
    }
    EXPECT_EQ(strokes.size(), 27u);
    for (const MarkSegment& s : kMarkSegments) {
        // The test below scans the same box, columns 32 to 160 and rows 27 to 51, so a moved mark
        // needs both changed.
        for (int32_t x : {s.x0, s.x1}) {
            EXPECT_GE(x, 32);
            EXPECT_LE(x, 160);
        }
        for (int32_t y : {s.y0, s.y1}) {
            EXPECT_GE(y, 27);
            EXPECT_LE(y, 51);
        }
    }
}

// On a small screen the figure sweeps through the corner; the mark must stay on top of it.
TEST(Mark, StaysVisibleWhereTheFigureCrossesIt) {
    ScreenFixture alone(200, 100);
    drawColor = kMarkColor;
    for (const MarkSegment& s : kMarkSegments) DrawLine(s.x0, s.y0, s.x1, s.y1);
    // The mark's pixels are collected while it is alone on the screen. LitPixels takes no buffer
    // and reads the current one, so this must happen before the next fixture sets up its own.
    const PixelSet markPixels = LitPixels();
    // With an empty set the check on the mark's pixels would pass without looking at anything.
    ASSERT_GT(markPixels.size(), 300u);

    RunFixture run(200, 100);
    int crossings = 0;
    for (int frame = 1; frame <= 200; ++frame) {
        const DrawColor figure = FigureColor();
        RenderFrame();
        for (const auto& p : markPixels) {
            ASSERT_TRUE(SameColor(PixelAt(p.first, p.second), kMarkColor)) << "frame " << frame;
        }
        for (int32_t y = 27; y <= 51; ++y) {
            for (int32_t x = 32; x <= 160; ++x) {
                // Counts figure pixels in the gaps between the mark's strokes, which shows that
                // the figure really passed through its box.
                if (!markPixels.count({x, y}) && SameColor(PixelAt(x, y), figure)) ++crossings;
            }
        }
        AdvanceAngles();
    }
    EXPECT_GT(crossings, 0) << "the figure never reached the mark: the test proves nothing";
}

}  // namespace
