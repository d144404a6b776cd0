// The production renderer against the literal steps over long runs: every frame, whole buffer,
// byte for byte, from the very first frame (all positions zero) past every angle wrap.
#include <gtest/gtest.h>

#include <cstring>

#include "geometry/hypercube.h"
#include "render/render_frame.h"
#include "tests/support/reference_model.h"
#include "tests/support/test_support.h"

namespace {

struct LongRun {
    int32_t width;
    int32_t height;
    int frames;
};

void PrintTo(const LongRun& run, std::ostream* out) {
    *out << run.width << "x" << run.height << ", " << run.frames << " frames";
}

class RendererEquivalence : public testing::TestWithParam<LongRun> {};

TEST_P(RendererEquivalence, EveryFrameEqualsTheLiteralSteps) {
    const LongRun run = GetParam();
    RunFixture production(run.width, run.height);
    ReferenceRun reference = MakeReferenceRun(run.width, run.height);
    for (int frame = 1; frame <= run.frames; ++frame) {
        RenderFrame();
        ReferenceRender(reference);
        ASSERT_EQ(0, std::memcmp(production.pixels.data(), reference.canvas.pixels.data(), production.pixels.size()))
            << "frame " << frame;
        AdvanceAngles();
        ReferenceAdvance(reference);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RendererEquivalence,
                         testing::Values(LongRun{1024, 768, 10000}, LongRun{1366, 768, 10000},
                                         LongRun{1920, 1080, 10000}, LongRun{3840, 2160, 1000}, LongRun{1, 1, 2000},
                                         LongRun{7, 5, 2000}, LongRun{64, 48, 2000}, LongRun{1023, 767, 2000},
                                         LongRun{2, 2, 500}, LongRun{1, 768, 500}, LongRun{1024, 1, 500},
                                         // Narrow enough for strokes to pass just left of the mark, where erasing
                                         // them touches the byte next to the mark's first column.
                                         LongRun{40, 60, 2000}),
                         [](const testing::TestParamInfo<LongRun>& param) {
                             return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
                         });

// The renderer may erase only its own last frame's strokes. Anything else in the buffer - an
// outside write through the raster calls, another buffer, a new run - must lead to a full clear.
// At this size the figure keeps clear of the mark, so the mark is what shows a buffer the
// renderer wrongly took for its own.
TEST(RendererEquivalence, OutsideWritesNewBuffersAndRestartsStayExact) {
    RunFixture production(1024, 768);
    ReferenceRun reference = MakeReferenceRun(1024, 768);
    std::vector<uint8_t> other(production.pixels.size(), 0);
    for (int frame = 1; frame <= 60; ++frame) {
        if (frame % 7 == 3) {
            drawColor = DrawColor{9, 9, 9};
            DrawLine(0, 0, 1023, 767);
        }
        if (frame % 11 == 5) PlotPixel(100, 100);
        if (frame == 21) {  // another buffer, full of something else
            std::memset(other.data(), 0xAB, other.size());
            frameBuffer.pixels = other.data();
        }
        if (frame == 40) {  // a run started afresh on the same buffer
            InitHypercube(1024);
            reference = MakeReferenceRun(1024, 768);
        }
        if (frame == 50) {  // a new run whose new, black buffer got the old one's address
            std::memset(frameBuffer.pixels, 0, other.size());
            InitHypercube(1024);
            reference = MakeReferenceRun(1024, 768);
        }
        RenderFrame();
        ReferenceRender(reference);
        ASSERT_EQ(0, std::memcmp(frameBuffer.pixels, reference.canvas.pixels.data(), reference.canvas.pixels.size()))
            << "frame " << frame;
        AdvanceAngles();
        ReferenceAdvance(reference);
    }
}

}  // namespace
