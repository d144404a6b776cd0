// hypercube.cpp - see hypercube.h.
#include "geometry/hypercube.h"

#include <cmath>

HypercubeModel hypercube;

const double kAngleStep[4 + 1] = {
    0.0,
    0.0766242110631656887,  // pi/41
    0.0592753330865998724,  // pi/53
    0.0468894425908924364,  // pi/67
    0.0397669956150606739,  // pi/79
};
const double kTwoPi = 6.283185307179586477;

namespace {

// Consecutive rows differ in exactly one component: a Gray-code walk around the tesseract.
const double kCornerTable[kVertexCount + 1][4] = {
    {0, 0, 0, 0},  // unused
    {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 0}, {0, 1, 1, 0}, {0, 1, 1, 1}, {0, 1, 0, 1}, {0, 1, 0, 0},
    {1, 1, 0, 0}, {1, 1, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 0}, {1, 0, 1, 0}, {1, 0, 1, 1}, {1, 0, 0, 1}, {1, 0, 0, 0},
};

// Nearest integer, ties to even (the default rounding mode), narrowed to int32.
int32_t RoundToInt32(double value) { return static_cast<int32_t>(std::llrint(value)); }

// Derives the edge list from the corner table: one edge per pair of corners that differ in
// exactly one component, ordered by first and then by second vertex.
void BuildEdgeList() {
    hypercube.edgeCount = 0;
    for (int i = 1; i <= kVertexCount; ++i) {
        for (int j = i + 1; j <= kVertexCount; ++j) {
            int differing = 0;
            for (int k = 0; k < 4; ++k) {
                if (hypercube.baseVertex[i].c[k] != hypercube.baseVertex[j].c[k]) ++differing;
            }
            if (differing == 1 && hypercube.edgeCount < kEdgeCapacity) {
                hypercube.edgeCount += 1;
                hypercube.edges[hypercube.edgeCount] = Edge{static_cast<uint16_t>(i), static_cast<uint16_t>(j)};
            }
        }
    }
}

}  // namespace

void InitHypercube(int32_t screenWidth) {
    hypercube = HypercubeModel{};
    for (int v = 1; v <= kVertexCount; ++v) {
        for (int k = 0; k < 4; ++k) hypercube.baseVertex[v].c[k] = kCornerTable[v][k];
    }
    for (double& component : hypercube.offset.c) component = -0.5;
    hypercube.scale = static_cast<int32_t>(3 * static_cast<int64_t>(screenWidth) / 10);
    for (int k = 1; k <= 4; ++k) hypercube.turn[k] = TurnOf(hypercube.angle[k]);
    BuildEdgeList();
}

void TransformVertex(int v) {
    Vec4& scratch = hypercube.scratch[v];
    Vec4& pose = hypercube.finalPos[v];
    const PlaneTurn* turn = hypercube.turn;
    AddVec(scratch, hypercube.baseVertex[v], hypercube.offset);
    ScaleVec(pose, scratch, static_cast<double>(hypercube.scale));
    RotatePlane(scratch, pose, 1, 2, 3, 0, turn[1]);
    RotatePlane(pose, scratch, 2, 3, 0, 1, turn[2]);
    RotatePlane(scratch, pose, 3, 0, 1, 2, turn[3]);
    RotatePlane(pose, scratch, 0, 1, 2, 3, turn[4]);
}

BufferPoint ProjectVertex(int v) {
    const Vec4& position = hypercube.finalPos[v];
    return BufferPoint{RoundToInt32(screenSize.width / 2 + position.c[0]),
                       RoundToInt32(screenSize.height / 2 + position.c[2])};
}

void AdvanceAngles() {
    for (int k = 1; k <= 4; ++k) {
        hypercube.angle[k] += kAngleStep[k];
        if (hypercube.angle[k] >= kTwoPi) hypercube.angle[k] -= kTwoPi;
        hypercube.turn[k] = TurnOf(hypercube.angle[k]);
    }
}
