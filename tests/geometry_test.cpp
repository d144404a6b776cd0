// The figure: edge derivation, scale, projection, and the angles' advance and wrap.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "geometry/hypercube.h"
#include "tests/support/test_support.h"

namespace {

// Checks the figure's shared global state, hypercube, which InitHypercube sets up from a width
// before each test uses it, directly or after RunFixture. A picture needs its steps in order:
// AdvanceAngles changes the angles, TransformVertex stores one vertex's position under them, and
// ProjectVertex turns that stored position into a buffer point. Vertices, edges and angles count
// from 1, coordinates from 0.
TEST(Hypercube, DerivesThe32EdgesInOrder) {
    InitHypercube(1024);
    const std::vector<std::pair<int, int>> expected = {
        {1, 2},  {1, 4},   {1, 8},   {1, 16},  {2, 3},   {2, 7},   {2, 15},  {3, 4},   {3, 6},   {3, 14}, {4, 5},
        {4, 13}, {5, 6},   {5, 8},   {5, 12},  {6, 7},   {6, 11},  {7, 8},   {7, 10},  {8, 9},   {9, 10}, {9, 12},
        {9, 16}, {10, 11}, {10, 15}, {11, 12}, {11, 14}, {12, 13}, {13, 14}, {13, 16}, {14, 15}, {15, 16}};
    std::vector<std::pair<int, int>> edges;
    for (int e = 1; e <= hypercube.edgeCount; ++e) {
        edges.push_back({hypercube.edges[e].first, hypercube.edges[e].second});
    }
    EXPECT_EQ(edges, expected);
}

// The product is cut, not rounded: 1024 gives 307.2 and so 307, and a width of 1 gives a scale of
// 0.
TEST(Hypercube, ScaleIsThreeTenthsOfTheWidthTruncated) {
    const int32_t cases[][2] = {{1024, 307}, {800, 240}, {1920, 576}, {1, 0}, {7, 2}};
    for (const auto& c : cases) {
        InitHypercube(c[0]);
        EXPECT_EQ(hypercube.scale, c[1]) << "width " << c[0];
    }
}

TEST(Hypercube, InitResetsEveryPositionAndAngle) {
    RunFixture run(1024, 768);
    // Angles and positions are moved off zero first, so the zeros checked below can only come from
    // the second InitHypercube.
    for (int i = 0; i < 5; ++i) AdvanceAngles();
    for (int v = 1; v <= kVertexCount; ++v) TransformVertex(v);
    InitHypercube(1024);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(hypercube.angle[k], 0.0);
    for (int v = 1; v <= kVertexCount; ++v) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(hypercube.finalPos[v].c[k], 0.0);
            EXPECT_EQ(hypercube.scratch[v].c[k], 0.0);
        }
    }
    EXPECT_EQ(hypercube.edgeCount, 32);
}

struct Projection {
    int vertex;
    // With scale 307 the half edge is 153.5: x = 512 - 153.5 = 358.5 goes to 358, while 512 +
    // 153.5 = 665.5 goes to 666.
    BufferPoint atStart;  // all angles zero: half-integers round to even
    BufferPoint afterOneAdvance;
};

TEST(Hypercube, ProjectsVerticesAtStartAndAfterOneAdvance) {
    const Projection cases[] = {
        {1, {358, 230}, {357, 229}},
        {6, {358, 538}, {361, 539}},
        {11, {666, 538}, {667, 539}},
    };
    RunFixture run(1024, 768);
    for (const Projection& c : cases) {
        TransformVertex(c.vertex);
        const BufferPoint p = ProjectVertex(c.vertex);
        EXPECT_EQ(p.x, c.atStart.x) << "vertex " << c.vertex;
        EXPECT_EQ(p.y, c.atStart.y) << "vertex " << c.vertex;
    }
    AdvanceAngles();
    for (const Projection& c : cases) {
        // Projection reads the stored position, so each vertex must be transformed again before
        // the new angles show.
        TransformVertex(c.vertex);
        const BufferPoint p = ProjectVertex(c.vertex);
        EXPECT_EQ(p.x, c.afterOneAdvance.x) << "vertex " << c.vertex;
        EXPECT_EQ(p.y, c.afterOneAdvance.y) << "vertex " << c.vertex;
    }
}

TEST(Hypercube, TransformingOneVertexLeavesTheOthers) {
    RunFixture run(1024, 768);
    TransformVertex(3);
    for (int v = 1; v <= kVertexCount; ++v) {
        if (v == 3) continue;
        const BufferPoint p = ProjectVertex(v);
        EXPECT_EQ(p.x, 512);  // never transformed: still at the centre
        EXPECT_EQ(p.y, 384);
    }
}

TEST(Angles, WrapOnceAt2PiWithNoTolerance) {
    InitHypercube(1024);
    std::vector<int> wraps[5];
    double before[5] = {};
    for (int advance = 1; advance <= 170; ++advance) {
        for (int k = 1; k <= 4; ++k) before[k] = hypercube.angle[k];
        AdvanceAngles();
        for (int k = 1; k <= 4; ++k) {
            EXPECT_GE(hypercube.angle[k], 0.0);
            EXPECT_LT(hypercube.angle[k], kTwoPi);
            // The steps are positive, so an angle smaller than before has wrapped.
            if (hypercube.angle[k] < before[k]) wraps[k].push_back(advance);
        }
        if (advance == 100) {
            EXPECT_NEAR(hypercube.angle[1], 1.37923579913699, 1e-13);
            EXPECT_NEAR(hypercube.angle[2], 5.92753330865998, 1e-13);
            EXPECT_NEAR(hypercube.angle[3], 4.68894425908924, 1e-13);
            EXPECT_NEAR(hypercube.angle[4], 3.97669956150607, 1e-13);
        }
        if (advance == 106) {
            // Compared exactly, because the last bits decide the wrap: 106 steps of about 2 pi /
            // 106 add up to slightly less than 2 pi, so the wrap comes at advance 107.
            EXPECT_EQ(hypercube.angle[2], 6.283185307179581);  // just below 2 pi, not wrapped
        }
    }
    // The steps are about 2 pi divided by 82, 106, 134 and 158. Rounding in the running sums
    // decides whether a wrap falls on that advance, as for angles 1 and 4, or one later, as for 2
    // and 3.
    EXPECT_EQ(wraps[1], (std::vector<int>{82, 164}));
    EXPECT_EQ(wraps[2], (std::vector<int>{107}));
    EXPECT_EQ(wraps[3], (std::vector<int>{135}));
    EXPECT_EQ(wraps[4], (std::vector<int>{158}));
}

}  // namespace
