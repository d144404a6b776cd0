// The Wayland back end's arithmetic: a window's image over its points at every kind of scale,
// and the bytes a buffer is brought up to date with.
#include <gtest/gtest.h>

#include <vector>

#include "winapi/display/wayland/layout.h"

namespace {

TEST(WaylandLayout, TheImageIsTheOutputsPixelsOneToOne) {
    const OutputMeasure at1{{1280, 720}, {1280, 720}, 1};
    const OutputMeasure at2{{2560, 1440}, {1280, 720}, 2};
    const OutputMeasure at15{{1920, 1080}, {1280, 720}, 2};  // wl_output rounds 1.5 up
    const OutputMeasure at15Thirds{{1280, 720}, {853, 480}, 2};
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BufferLayout got = LayoutForWindow(c.width, c.height, c.fullscreen, c.output, c.viewports);
        EXPECT_TRUE(SameBufferLayout(got, c.layout)) << got.width << "x" << got.height << " at " << got.scale
                                                     << ", viewport " << got.viewWidth << "x" << got.viewHeight;
    }
}

TEST(WaylandLayout, CopyRunsFollowTheBitsAndStopAtTheImagesEdge) {
    // 1100 pixels: 69 groups of 16, in two words a row, the last group 12 pixels wide.
    constexpr int kWidth = 1100, kStride = 4416, kWords = 2;
    std::vector<uint64_t> bits(3 * kWords, 0);
    bits[0] = 0b1101;                      // row 0: groups 0, 2 and 3
    bits[kWords + 0] = uint64_t(1) << 63;  // row 1: group 63 and, across the words,
    bits[kWords + 1] = 0b11111;            // groups 64 to 68, the last one short
    bits[2 * kWords + 0] = ~uint64_t(0);   // row 2 is left out: [0, 2) only
    std::vector<CopyRun> runs;
    ListCopyRuns(bits.data(), 0, 2, kWords, kWidth, kStride, runs);
    const std::vector<CopyRun> expected = {
        {0, 64},
        {2 * 64, 2 * 64},
        {kStride + 63 * 64, 64},
        {kStride + 64 * 64, 4 * 64 + 12 * 4},
    };
    ASSERT_EQ(runs.size(), expected.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].offset, expected[i].offset) << "run " << i;
        EXPECT_EQ(runs[i].bytes, expected[i].bytes) << "run " << i;
    }
    EXPECT_EQ(bits[0] | bits[1] | bits[kWords] | bits[kWords + 1], 0u) << "the rows listed are cleared";
    EXPECT_EQ(bits[2 * kWords], ~uint64_t(0)) << "a row outside [top, bottom)";

    bits.assign(kWords, ~uint64_t(0));  // a whole word: one run of 64 groups
    ListCopyRuns(bits.data(), 0, 1, 1, kWidth, kStride, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].bytes, 64 * 64);
}

}  // namespace
