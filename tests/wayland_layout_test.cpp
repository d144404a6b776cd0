// The Wayland back end's arithmetic: a window's image over its points at every kind of scale,
// and the bytes a buffer is brought up to date with.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "winapi/bitmap_copy.h"
#include "winapi/display/image_writes.h"
#include "winapi/display/wayland/layout.h"
#include "winapi/display/written_bits.h"

namespace {

TEST(WaylandLayout, TheImageIsTheOutputsPixelsOneToOne) {
    const OutputMeasure at1{{1280, 720}, {1280, 720}, 1};
    const OutputMeasure at2{{2560, 1440}, {1280, 720}, 2};
    const OutputMeasure at15{{1920, 1080}, {1280, 720}, 2};  // wl_output rounds 1.5 up
    const OutputMeasure at15Thirds{{1280, 720}, {853, 480}, 2};
    // Points wlroots rounded down: 1024 / 1.5 = 682.67, 1366 / 1.5 = 910.67, 1001 / 2 = 500.5.
    const OutputMeasure short15{{1024, 768}, {682, 512}, 2};
    const OutputMeasure wide15{{1366, 768}, {910, 512}, 2};
    const OutputMeasure odd2{{1001, 751}, {500, 375}, 2};
    const OutputMeasure unknown{};
    const struct {
        const char* name;
        int width, height;
        bool fullscreen;
        OutputMeasure output;
        bool viewports;
        BufferLayout layout;
    } cases[] = {
        {"full screen at 1", 1280, 720, true, at1, true, {1280, 720, 1, 0, 0}},
        {"full screen at 2", 1280, 720, true, at2, true, {2560, 1440, 2, 0, 0}},
        {"full screen at 1.5", 1280, 720, true, at15, true, {1920, 1080, 1, 1280, 720}},
        {"full screen at 1.5, no viewports", 1280, 720, true, at15, false, {2560, 1440, 2, 0, 0}},
        {"full screen on 853.33 points", 853, 480, true, at15Thirds, true, {1280, 720, 1, 853, 480}},
        {"floated at 2", 300, 200, false, at2, true, {600, 400, 2, 0, 0}},
        {"floated at 1.5", 400, 300, false, at15, true, {600, 450, 1, 400, 300}},
        {"smaller than the output, full screen asked", 640, 360, true, at2, true, {1280, 720, 2, 0, 0}},
        {"an output not described yet", 800, 600, true, unknown, true, {800, 600, 1, 0, 0}},
        // One point more, past the output's edge, and the pixels the compositor draws it over.
        {"full screen on 682.67 points, as configured", 682, 512, true, short15, true, {1025, 768, 1, 683, 512}},
        {"full screen on 682.67 points, as asked", 683, 512, true, short15, true, {1025, 768, 1, 683, 512}},
        {"full screen on 910.67 points", 910, 512, true, wide15, true, {1367, 768, 1, 911, 512}},
        {"full screen on 500.5 points: a whole scale", 500, 375, true, odd2, true, {1002, 752, 2, 0, 0}},
        {"full screen on 500.5 points, no viewports", 501, 376, true, odd2, false, {1002, 752, 2, 0, 0}},
        {"floated on 682.67 points", 400, 300, false, short15, true, {601, 450, 1, 400, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BufferLayout got = LayoutForWindow(c.width, c.height, c.fullscreen, c.output, c.viewports);
        EXPECT_TRUE(SameBufferLayout(got, c.layout)) << got.width << "x" << got.height << " at " << got.scale
                                                     << ", viewport " << got.viewWidth << "x" << got.viewHeight;
    }
}

// A layer surface over a whole output asks for its own size only where the output's points fall
// short of its pixels; the scale taken is the simplest the sizes allow.
TEST(WaylandLayout, ALayerSurfaceAsksForAPointMoreOnlyWhereTheOutputsPointsFallShort) {
    const struct {
        OutputMeasure output;
        DisplaySize asked;
    } cases[] = {
        {{{1920, 1080}, {1280, 720}, 2}, {0, 0}},    // 1.5, whole points
        {{{1280, 720}, {853, 480}, 2}, {0, 0}},      // 853 points at 1.5 are drawn over 1279.5: 1280
        {{{1024, 768}, {682, 512}, 2}, {683, 512}},  // 682 points at 1.5 are 1023 pixels
        {{{1001, 751}, {500, 375}, 2}, {501, 376}}, {{{1280, 800}, {1024, 640}, 2}, {0, 0}},  // 1.25
        {{{1280, 720}, {1280, 720}, 1}, {0, 0}},    {{}, {0, 0}},                             // not described yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.output.pixels.width << "x" << c.output.pixels.height << " over "
                                        << c.output.points.width << "x" << c.output.points.height);
        const DisplaySize asked = LayerSizeOver(c.output);
        EXPECT_EQ(asked.width, c.asked.width);
        EXPECT_EQ(asked.height, c.asked.height);
    }
}

TEST(WaylandLayout, CatchUpRunsFollowTheBitsAndStopAtTheImagesEdge) {
    // 1100 pixels: 69 groups of 16, in two words a row, the last group 12 pixels wide.
    constexpr int kWidth = 1100, kStride = 4416, kWords = 2;
    std::vector<uint64_t> behind(3 * kWords, 0);
    behind[0] = 0b1101;                      // row 0: groups 0, 2 and 3
    behind[kWords + 0] = uint64_t(1) << 63;  // row 1: group 63 and, across the words,
    behind[kWords + 1] = 0b11111;            // groups 64 to 68, the last one short
    behind[2 * kWords + 0] = ~uint64_t(0);   // row 2 is left out: [0, 2) only
    std::vector<uint64_t> sourceLit(3 * kWords, ~uint64_t(0)), targetLit(3 * kWords, 0);
    CatchUpBits bits;
    bits.behind = behind.data();
    bits.sourceMayBeLit = sourceLit.data();
    bits.targetMayBeLit = targetLit.data();
    bits.wordsPerRow = kWords;
    bits.width = kWidth;
    bits.stride = kStride;
    std::vector<CopyRun> copies, clears;
    ListCatchUpRuns(bits, 0, 2, copies, clears);
    const std::vector<CopyRun> expected = {
        {0, 64},
        {2 * 64, 2 * 64},
        {kStride + 63 * 64, 64},
        {kStride + 64 * 64, 4 * 64 + 12 * 4},
    };
    ASSERT_EQ(copies.size(), expected.size());
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(copies[i].offset, expected[i].offset) << "run " << i;
        EXPECT_EQ(copies[i].bytes, expected[i].bytes) << "run " << i;
    }
    EXPECT_TRUE(clears.empty());
    EXPECT_EQ(behind[0] | behind[1] | behind[kWords] | behind[kWords + 1], 0u) << "the rows listed are cleared";
    EXPECT_EQ(behind[2 * kWords], ~uint64_t(0)) << "a row outside [top, bottom)";
    EXPECT_EQ(targetLit[0], 0b1101u) << "the buffer's marks take the source's where it was behind";
    EXPECT_EQ(targetLit[2 * kWords], 0u) << "a row outside [top, bottom)";
}

// Each group behind is copied, cleared or passed over by what the two buffers' marks say.
TEST(WaylandLayout, CatchUpRunsAreSortedByTheMarksOfBothBuffers) {
    constexpr int kWidth = 128, kStride = 512;  // eight groups, one word a row
    struct Case {
        const char* name;
        uint64_t behind, sourceLit, targetLit;
        std::vector<CopyRun> copies, clears;
        uint64_t targetAfter;
    };
    const Case cases[] = {
        {"lit in the image: copied", 0b0110, 0b0110, 0b0000, {{64, 128}}, {}, 0b0110},
        {"black in the image, lit here: cleared", 0b0110, 0b0000, 0b1111, {}, {{64, 128}}, 0b1001},
        {"black in both: passed over", 0b0110, 0b1001, 0b1001, {}, {}, 0b1001},
        {"all three side by side", 0b0111, 0b0001, 0b0010, {{0, 64}}, {{64, 64}}, 0b0001},
        {"nothing behind", 0, ~uint64_t(0), 0b0100, {}, {}, 0b0100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t behind = c.behind, sourceLit = c.sourceLit, targetLit = c.targetLit;
        CatchUpBits bits;
        bits.behind = &behind;
        bits.sourceMayBeLit = &sourceLit;
        bits.targetMayBeLit = &targetLit;
        bits.wordsPerRow = 1;
        bits.width = kWidth;
        bits.stride = kStride;
        std::vector<CopyRun> copies, clears;
        ListCatchUpRuns(bits, 0, 1, copies, clears);
        const auto same = [](const std::vector<CopyRun>& got, const std::vector<CopyRun>& want) {
            if (got.size() != want.size()) return false;
            for (size_t i = 0; i < got.size(); ++i) {
                if (got[i].offset != want[i].offset || got[i].bytes != want[i].bytes) return false;
            }
            return true;
        };
        EXPECT_TRUE(same(copies, c.copies));
        EXPECT_TRUE(same(clears, c.clears));
        EXPECT_EQ(targetLit, c.targetAfter);
        EXPECT_EQ(behind, 0u);
    }
}

// Two buffers taking turns as the image, each caught up from the other by its marks as it is
// presented: frame after frame of copies and fills, the buffer presented is the one image drawn
// so far, pixel for pixel, a clear mark is always a black group, and a screen that takes only
// the areas the writes said they changed from each buffer presented shows that image too.
TEST(WaylandLayout, BuffersCaughtUpByTheirMarksShowEveryFrameExactly) {
    constexpr int kWidth = 200, kHeight = 8, kStridePixels = 208;  // 12 whole groups, a short 13th
    constexpr int kWords = WrittenWords(kWidth);
    struct Buffer {
        std::vector<uint32_t> memory = std::vector<uint32_t>(size_t(kStridePixels * kHeight + 16), 0);
        uint32_t* pixels = nullptr;
        std::vector<uint64_t> behind = std::vector<uint64_t>(size_t(kWords * kHeight), 0);
        std::vector<uint64_t> marks = std::vector<uint64_t>(size_t(kWords * kHeight), uint64_t(1) << 12);
    } buffers[2];
    for (Buffer& b : buffers) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(b.memory.data());
        b.pixels = b.memory.data() + (64 - at % 64) % 64 / 4;  // rows on cache lines
    }
    std::vector<uint32_t> expected(size_t(kWidth * kHeight), 0), screen(expected);
    std::vector<DisplayRect> changed;
    std::vector<uint64_t> written(size_t(kWords * kHeight), 0);
    std::vector<uint8_t> source(size_t(3 * kWidth * kHeight));
    std::mt19937 random(7);
    const auto below = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
    int current = 0, behindFrom = -1;

    for (int frame = 0; frame < 300; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        Buffer& to = buffers[current];
        DisplayImage image;
        image.pixels = reinterpret_cast<uint8_t*>(to.pixels);
        image.width = kWidth;
        image.height = kHeight;
        image.pitch = 4 * kStridePixels;
        image.bytesPerPixel = 4;
        ImageWrites writes;
        writes.written = written.data();
        writes.wordsPerRow = kWords;
        writes.behind = behindFrom >= 0 ? to.behind.data() : nullptr;
        writes.behindSource = behindFrom >= 0 ? reinterpret_cast<uint8_t*>(buffers[behindFrom].pixels) : nullptr;
        writes.mayBeLit = to.marks.data();
        image.writes = &writes;

        // Mostly black, as a frame is: a group in ten lit here and there.
        for (int i = 0; i < kWidth * kHeight; i += kCopyGroup) {
            const bool lit = below(10) == 0;
            for (int p = i; p < std::min(i + kCopyGroup, kWidth * kHeight); ++p) {
                for (int c = 0; c < 3; ++c)
                    source[size_t(3 * p + c)] = lit && below(3) == 0 ? uint8_t(1 + below(255)) : 0;
            }
        }
        changed.clear();
        for (int write = below(4); write >= 0; --write) {
            // Small areas, as a frame's changed parts are, and now and then a large one.
            const int most = below(8) == 0 ? kWidth : 40;
            const int left = below(kWidth), right = left + 1 + below(std::min(most, kWidth - left));
            const int top = below(kHeight), bottom = top + 1 + below(std::min(most / 16, kHeight - top));
            if (below(5) == 0) {  // a fill, black or not
                const uint32_t colour = below(2) == 0 ? 0 : 0x123456;
                const DisplayRect r = {left, top, right, bottom};
                ReadyAreaToWrite(image, r);
                NoteAreaWritten(image, r);
                changed.push_back(r);
                for (int y = top; y < bottom; ++y) {
                    for (int x = left; x < right; ++x) {
                        to.pixels[y * kStridePixels + x] = expected[size_t(y * kWidth + x)] = colour;
                    }
                }
                continue;
            }
            DisplayRect copied;
            uint64_t* behind = ReadyToCopyArea(image, DisplayRect{left, top, right, bottom});
            for (int y = top; y < bottom; ++y) {
                const uint8_t* row = source.data() + 3 * y * kWidth;
                const CopyRowBits bits = RowCopyBits(image, behind, y);
                const CopySpan span = CopyRow(to.pixels + y * kStridePixels, bits, row, kWidth, left, right, 0, 0);
                UniteRect(copied, DisplayRect{span.first, y, span.last, y + 1});
                for (int x = left; x < right; ++x) {
                    const uint8_t* p = row + 3 * x;
                    expected[size_t(y * kWidth + x)] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                }
            }
            changed.push_back(copied);
        }
        FinishRowCopies();

        // The present: the rest caught up, then what was written puts the other buffer behind.
        if (behindFrom >= 0) {
            const Buffer& from = buffers[behindFrom];
            CatchUpBits bits;
            bits.behind = to.behind.data();
            bits.sourceMayBeLit = from.marks.data();
            bits.targetMayBeLit = to.marks.data();
            bits.wordsPerRow = kWords;
            bits.width = kWidth;
            bits.stride = 4 * kStridePixels;
            std::vector<CopyRun> copies, clears;
            ListCatchUpRuns(bits, 0, kHeight, copies, clears);
            uint8_t* out = reinterpret_cast<uint8_t*>(to.pixels);
            const uint8_t* in = reinterpret_cast<const uint8_t*>(from.pixels);
            for (const CopyRun& r : copies) std::memcpy(out + r.offset, in + r.offset, size_t(r.bytes));
            for (const CopyRun& r : clears) std::memset(out + r.offset, 0, size_t(r.bytes));
        }
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                wrong += to.pixels[y * kStridePixels + x] != expected[size_t(y * kWidth + x)];
            for (int group = 0; group * kCopyGroup < kWidth; ++group) {
                if ((to.marks[size_t(y * kWords + group / 64)] >> (group % 64) & 1) != 0) continue;
                for (int x = group * kCopyGroup; x < std::min(kWidth, (group + 1) * kCopyGroup); ++x) {
                    ASSERT_EQ(to.pixels[y * kStridePixels + x], 0u) << "marked black at row " << y << ", column " << x;
                }
            }
        }
        ASSERT_EQ(wrong, 0) << "pixels unlike the image";
        for (const DisplayRect& r : changed) {
            for (int y = r.top; y < r.bottom; ++y) {
                for (int x = r.left; x < r.right; ++x)
                    screen[size_t(y * kWidth + x)] = to.pixels[y * kStridePixels + x];
            }
        }
        ASSERT_TRUE(screen == expected) << "the screen was not told of every change";
        for (size_t i = 0; i < written.size(); ++i) {
            buffers[1 - current].behind[i] |= written[i];
            written[i] = 0;
        }
        // Mostly the compositor holds the buffer presented, and the next frame goes to the other;
        // now and then it has let it go, and the next frame is drawn in it again.
        if (below(4) != 0) {
            behindFrom = current;
            current = 1 - current;
        } else {
            behindFrom = -1;
        }
    }
}

}  // namespace
