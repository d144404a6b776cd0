// The ring of buffers a window image is shown through: the runs a buffer catches up with, and
// the ring itself, frame after frame, against the one image drawn so far.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "winapi/bitmap_copy.h"
#include "winapi/display/buffer_ring.h"
#include "winapi/display/image_writes.h"
#include "winapi/display/written_bits.h"

namespace {

TEST(CatchUpRuns, FollowTheBitsAndStopAtTheImagesEdge) {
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
TEST(CatchUpRuns, AreSortedByTheMarksOfBothBuffers) {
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

// The ring under a screen that holds what it is shown for one present or for two (so that the
// third buffer is taken), and now and then lets go at once: frame after frame of copies and
// fills, the image handed out is the one image drawn so far once painted, pixel for pixel; a
// clear mark is always a black group; and a screen that takes from each buffer shown only the
// areas the writes said they changed shows that image too.
TEST(BufferRing, ShowsEveryFrameExactlyWhateverTheScreenHolds) {
    constexpr int kWidth = 200, kHeight = 8;  // 12 whole groups, a short 13th
    constexpr int kStride = (kWidth * 4 + 63) / 64 * 64;
    for (int holds : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "the screen holds " << holds);
        std::unique_ptr<uint8_t, decltype(&std::free)> memory(
            static_cast<uint8_t*>(std::aligned_alloc(64, size_t(kStride) * kHeight * kRingBuffers)), &std::free);
        std::memset(memory.get(), 0, size_t(kStride) * kHeight * kRingBuffers);
        BufferRing ring;
        InitBufferRing(ring, memory.get(), kWidth, kHeight, kStride);
        std::vector<uint32_t> expected(size_t(kWidth * kHeight), 0), screen(expected);
        std::vector<uint8_t> source(size_t(3 * kWidth * kHeight));
        std::vector<uint64_t> shownAt(kRingBuffers, 0);
        std::vector<DisplayRect> changed;
        std::mt19937 random(7 + holds);
        const auto below = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
        int buffersUsed = 0;

        for (uint64_t frame = 1; frame <= 300; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            DisplayImage image;
            RingImage(ring, image);
            ASSERT_FALSE(ring.buffers[ring.current].held) << "a buffer the screen holds was handed out";
            buffersUsed |= 1 << ring.current;
            uint32_t* pixels = reinterpret_cast<uint32_t*>(image.pixels);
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
                            pixels[y * kStride / 4 + x] = expected[size_t(y * kWidth + x)] = colour;
                        }
                    }
                    continue;
                }
                DisplayRect copied;
                uint64_t* behind = ReadyToCopyArea(image, DisplayRect{left, top, right, bottom});
                for (int y = top; y < bottom; ++y) {
                    const uint8_t* row = source.data() + 3 * y * kWidth;
                    const CopyRowBits bits = RowCopyBits(image, behind, y);
                    const CopySpan span = CopyRow(pixels + y * kStride / 4, bits, row, kWidth, left, right, 0, 0);
                    UniteRect(copied, DisplayRect{span.first, y, span.last, y + 1});
                    for (int x = left; x < right; ++x) {
                        const uint8_t* p = row + 3 * x;
                        expected[size_t(y * kWidth + x)] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                    }
                }
                changed.push_back(copied);
            }
            FinishRowCopies();
            RingPainted(ring);

            const RingBuffer& shown = ring.buffers[ring.current];
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x)
                    wrong += pixels[y * kStride / 4 + x] != expected[size_t(y * kWidth + x)];
                for (int group = 0; group * kCopyGroup < kWidth; ++group) {
                    if ((shown.mayBeLit[size_t(y * ring.wordsPerRow + group / 64)] >> (group % 64) & 1) != 0) continue;
                    for (int x = group * kCopyGroup; x < std::min(kWidth, (group + 1) * kCopyGroup); ++x) {
                        ASSERT_EQ(pixels[y * kStride / 4 + x], 0u) << "marked black at row " << y << ", column " << x;
                    }
                }
            }
            ASSERT_EQ(wrong, 0) << "pixels unlike the image";
            for (const DisplayRect& r : changed) {
                for (int y = r.top; y < r.bottom; ++y) {
                    for (int x = r.left; x < r.right; ++x) screen[size_t(y * kWidth + x)] = pixels[y * kStride / 4 + x];
                }
            }
            ASSERT_TRUE(screen == expected) << "the screen was not told of every change";

            // The screen takes the buffer, and lets go of those it has held long enough; now and
            // then of every one at once, so that the next frame is drawn in the same buffer.
            ring.buffers[ring.current].held = true;
            shownAt[size_t(ring.current)] = frame;
            const bool allAtOnce = below(5) == 0;
            for (int i = 0; i < kRingBuffers; ++i) {
                if (shownAt[size_t(i)] != 0 && (allAtOnce || shownAt[size_t(i)] + uint64_t(holds) <= frame)) {
                    ring.buffers[i].held = false;
                    shownAt[size_t(i)] = 0;
                }
            }
        }
        EXPECT_EQ(buffersUsed, holds == 1 ? 0b011 : 0b111) << "buffers the ring took";
    }
}

// A screen that holds every buffer: drawing goes on in the image's own, which it still shows.
TEST(BufferRing, KeepsDrawingInTheImageWhileTheScreenHoldsEveryBuffer) {
    constexpr int kWidth = 32, kHeight = 2, kStride = 128;
    std::vector<uint8_t> memory(size_t(kStride) * kHeight * kRingBuffers + 64, 0);
    uint8_t* lines = memory.data() + (64 - reinterpret_cast<uintptr_t>(memory.data()) % 64) % 64;
    BufferRing ring;
    InitBufferRing(ring, lines, kWidth, kHeight, kStride);
    for (RingBuffer& b : ring.buffers) b.held = true;
    DisplayImage image;
    RingImage(ring, image);
    EXPECT_EQ(image.pixels, ring.buffers[0].pixels);
    EXPECT_EQ(image.writes->behind, nullptr) << "not behind: it is the image";
    EXPECT_EQ(FreeRingBuffer(ring), -1);
    ring.buffers[2].held = false;
    RingImage(ring, image);
    EXPECT_EQ(image.pixels, ring.buffers[2].pixels) << "the free one, once there is one";
    EXPECT_EQ(image.serial, ring.serial) << "one image, whose memory moved";
}

}  // namespace
