// render_frame.cpp - see render_frame.h.
//
// The frame is defined by its steps: clear, then sixteen passes that each move one more vertex
// and redraw every edge, then the mark. Done literally that walks each edge sixteen times. The
// same pixels come from far less work, because
//   - an edge (a, b) is drawn at only three positions during a frame: between both previous
//     positions (passes 1 to a-1), between a's new and b's previous one (passes a to b-1), and
//     between both new ones (passes b to 16); and the figure is one colour, so drawing each of
//     those segments once writes the same pixels as drawing it in every pass;
//   - when the buffer still holds this renderer's previous frame, clearing it means blackening
//     only the segments that frame drew (the mark is redrawn on top anyway), not every byte.
//     Segments the new frame draws again need no erasing, since they are written over.
// Whenever it is not known that the buffer holds exactly the previous frame - the first frame,
// another buffer, or any write through the raster calls since - the frame starts with a full
// ClearFrame instead. The tests compare every frame with the literal steps byte for byte.
#include "render/render_frame.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "geometry/hypercube.h"
#include "raster/line_walk.h"
#include "render/change_tiles.h"
#include "render/mark.h"

namespace {

struct Segment {
    BufferPoint from;
    BufferPoint to;
};

bool SameSegment(const Segment& a, const Segment& b) {
    return a.from.x == b.from.x && a.from.y == b.from.y && a.to.x == b.to.x && a.to.y == b.to.y;
}

// The up to three segments of one edge in one frame, in drawing order.
struct EdgeStrokes {
    Segment segment[3];
    int count = 0;
};

// What the last frame left in the buffer, and which buffer that was.
struct StrokeHistory {
    EdgeStrokes edges[kEdgeCapacity + 1];
    int32_t edgeCount = 0;
    FrameBuffer buffer;                       // the buffer record as it was when the frame was drawn
    uint64_t editsAfterFrame = 0;             // frameBufferEdits right after it
    BufferPoint finalPose[kVertexCount + 1];  // where the frame left the vertices
    bool valid = false;
};

// The strokes the last frame erased or drew, from which ChangedParts works out the changed
// tiles when it is first asked: a caller that never asks (the frame export) pays nothing for them.
struct FrameStrokes {
    Segment segment[6 * kEdgeCapacity];  // up to three erased and three drawn an edge
    int count = 0;
    int32_t width = 0;  // the buffer's
    int32_t height = 0;
    bool wholeBuffer = false;  // the frame began with a full clear
    bool markDrawn = false;
    bool partsReady = false;
};

StrokeHistory history;
FrameArea changedArea;
FrameStrokes frameStrokes;
ChangedRectangles changedParts;

// The box a segment's pixels lie in: its end points' box. (The far edge stays at INT32_MAX
// rather than wrap; such a box reaches past any buffer anyway.)
FrameArea BoxOf(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t right = x0 < x1 ? x1 : x0;
    const int32_t top = y0 < y1 ? y1 : y0;
    return FrameArea{x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, right == INT32_MAX ? right : right + 1,
                     top == INT32_MAX ? top : top + 1};
}

// Widens `area` to take in `box`.
void Include(FrameArea& area, const FrameArea& box) {
    if (box.left < area.left) area.left = box.left;
    if (box.bottom < area.bottom) area.bottom = box.bottom;
    if (box.right > area.right) area.right = box.right;
    if (box.top > area.top) area.top = box.top;
}

bool Overlap(const FrameArea& a, const FrameArea& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// The box the mark's strokes lie in; the table is constant, so it is worked out once.
const FrameArea& MarkArea() {
    static const FrameArea box = [] {
        FrameArea area = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const MarkSegment& s : kMarkSegments) Include(area, BoxOf(s.x0, s.y0, s.x1, s.y1));
        return area;
    }();
    return box;
}

FrameArea ClipToBuffer(FrameArea area) {
    if (area.left < 0) area.left = 0;
    if (area.bottom < 0) area.bottom = 0;
    if (area.right > frameBuffer.width) area.right = frameBuffer.width;
    if (area.top > frameBuffer.height) area.top = frameBuffer.height;
    if (area.left >= area.right || area.bottom >= area.top) return FrameArea{};
    return area;
}

uint8_t ColorChannel(double angle) {
    // Low eight bits of the rounded value, two's complement: the wrap is part of the look.
    return static_cast<uint8_t>(std::llrint(255.0 * std::cos(angle)));
}

// True when the buffer still holds the last frame and this frame follows on from it. A new run
// (the model started over) may come with a new buffer that happens to get the old one's address,
// so the vertices must also start where the last frame left them.
bool HistoryMatchesBuffer(const BufferPoint* pose) {
    const FrameBuffer& then = history.buffer;
    if (!history.valid || history.editsAfterFrame != frameBufferEdits || then.pixels != frameBuffer.pixels ||
        then.width != frameBuffer.width || then.height != frameBuffer.height ||
        then.rowLength != frameBuffer.rowLength) {
        return false;
    }
    for (int v = 1; v <= kVertexCount; ++v) {
        if (pose[v].x != history.finalPose[v].x || pose[v].y != history.finalPose[v].y) return false;
    }
    return true;
}

bool DrawnAgain(const Segment& segment, const EdgeStrokes& now) {
    for (int i = 0; i < now.count; ++i) {
        if (SameSegment(segment, now.segment[i])) return true;
    }
    return false;
}

}  // namespace

DrawColor FigureColor() {
    return DrawColor{ColorChannel(hypercube.angle[1]), ColorChannel(hypercube.angle[2]),
                     ColorChannel(hypercube.angle[3])};
}

FrameArea ChangedArea() { return changedArea; }

const ChangedRectangles& ChangedParts() {
    FrameStrokes& strokes = frameStrokes;
    if (strokes.partsReady) return changedParts;
    strokes.partsReady = true;
    if (strokes.wholeBuffer) {
        changedParts.rect[0] = changedArea;
        changedParts.count = changedArea.right > changedArea.left ? 1 : 0;
        return changedParts;
    }
    ClearChangeTiles(strokes.width, strokes.height);
    for (int i = 0; i < strokes.count; ++i) {
        const Segment& s = strokes.segment[i];
        MarkChangedStroke(s.from.x, s.from.y, s.to.x, s.to.y);
    }
    if (strokes.markDrawn) MarkChangedBox(MarkArea());
    ReadChangeTiles(FrameArea{0, changedArea.bottom, strokes.width, changedArea.top}, changedParts);
    return changedParts;
}

void RenderFrame() {
    drawColor = FigureColor();

    BufferPoint before[kVertexCount + 1];
    BufferPoint after[kVertexCount + 1];
    for (int v = 1; v <= kVertexCount; ++v) before[v] = ProjectVertex(v);
    for (int v = 1; v <= kVertexCount; ++v) {
        TransformVertex(v);
        after[v] = ProjectVertex(v);
    }

    EdgeStrokes now[kEdgeCapacity + 1];
    for (int e = 1; e <= hypercube.edgeCount; ++e) {
        const int a = hypercube.edges[e].first;
        const int b = hypercube.edges[e].second;
        EdgeStrokes& strokes = now[e];
        if (a > 1) strokes.segment[strokes.count++] = Segment{before[a], before[b]};  // passes 1..a-1
        strokes.segment[strokes.count++] = Segment{after[a], before[b]};              // passes a..b-1
        strokes.segment[strokes.count++] = Segment{after[a], after[b]};               // passes b..16
    }

    // Each stroke widens the changed area and notes whether its box meets the mark's.
    FrameArea area = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    const FrameArea& mark = MarkArea();
    bool markTouched = false;
    // Erasing may also zero the blue of the pixel right of each one it blackens. Those pixels
    // end up black or are drawn again, except the mark's, so for an erased stroke the mark's test
    // looks one column further right; the changed area needs no widening, since such a pixel
    // ends as it was.
    FrameStrokes& strokes = frameStrokes;
    strokes.count = 0;
    strokes.width = frameBuffer.width;
    strokes.height = frameBuffer.height;
    strokes.partsReady = false;
    const auto note = [&](const Segment& s, int32_t markReach) {
        FrameArea box = BoxOf(s.from.x, s.from.y, s.to.x, s.to.y);
        Include(area, box);
        strokes.segment[strokes.count++] = s;
        if (box.right < INT32_MAX) box.right += markReach;
        markTouched = markTouched || Overlap(box, mark);
    };
    const auto draw = [&](const Segment& s) {
        WalkLine(s.from.x, s.from.y, s.to.x, s.to.y, drawColor);
        note(s, 0);
    };
    const auto erase = [&](const Segment& s) {
        EraseLine(s.from.x, s.from.y, s.to.x, s.to.y);
        note(s, 1);
    };
    const bool startsCleared = !HistoryMatchesBuffer(before);
    if (startsCleared) {
        ClearFrame();  // counts as an edit, but the history records the count after this frame
        area = FrameArea{0, 0, frameBuffer.width, frameBuffer.height};
    } else {
        for (int e = 1; e <= history.edgeCount; ++e) {
            const EdgeStrokes& old = history.edges[e];
            const EdgeStrokes& current = e <= hypercube.edgeCount ? now[e] : EdgeStrokes{};
            for (int i = 0; i < old.count; ++i) {
                if (!DrawnAgain(old.segment[i], current)) erase(old.segment[i]);
            }
        }
    }
    for (int e = 1; e <= hypercube.edgeCount; ++e) {
        for (int i = 0; i < now[e].count; ++i) draw(now[e].segment[i]);
    }
    // The last frame left the mark on top, so where no stroke of this frame came near it, its
    // pixels are still the mark's and drawing it again would change nothing.
    if (startsCleared || markTouched) {
        for (const MarkSegment& segment : kMarkSegments) {
            WalkLine(segment.x0, segment.y0, segment.x1, segment.y1, kMarkColor);
        }
        Include(area, mark);
    }
    strokes.wholeBuffer = startsCleared;
    strokes.markDrawn = startsCleared || markTouched;
    drawColor = kMarkColor;  // as the mark's strokes leave it
    changedArea = ClipToBuffer(area);

    for (int e = 1; e <= hypercube.edgeCount; ++e) history.edges[e] = now[e];
    history.edgeCount = hypercube.edgeCount;
    history.buffer = frameBuffer;
    history.editsAfterFrame = frameBufferEdits;
    for (int v = 1; v <= kVertexCount; ++v) history.finalPose[v] = after[v];
    history.valid = true;
}
