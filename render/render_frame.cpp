// render_frame.cpp - see render_frame.h.
#include "render_frame.h"

#include <cmath>

#include "geometry/hypercube.h"
#include "render/mark.h"

namespace {

uint8_t ColorChannel(double angle) {
    // Low eight bits of the rounded value, two's complement: the wrap is part of the look.
    return static_cast<uint8_t>(std::llrint(255.0 * std::cos(angle)));
}

}  // namespace

DrawColor FigureColor() {
    return DrawColor{ColorChannel(hypercube.angle[1]), ColorChannel(hypercube.angle[2]),
                     ColorChannel(hypercube.angle[3])};
}

void RenderFrame() {
    drawColor = FigureColor();
    ClearFrame();
    for (int v = 1; v <= kVertexCount; ++v) {
        TransformVertex(v);
        for (int e = 1; e <= hypercube.edgeCount; ++e) {
            const BufferPoint a = ProjectVertex(hypercube.edges[e].first);
            const BufferPoint b = ProjectVertex(hypercube.edges[e].second);
            DrawLine(a.x, a.y, b.x, b.y);
        }
    }
    drawColor = kMarkColor;
    for (const MarkSegment& segment : kMarkSegments) {
        DrawLine(segment.x0, segment.y0, segment.x1, segment.y1);
    }
}
