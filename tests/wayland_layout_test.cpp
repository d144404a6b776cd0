// The Wayland back end's arithmetic: a window's image over its points at every kind of scale.
#include <gtest/gtest.h>

#include "winapi/display/wayland/layout.h"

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

}  // namespace
