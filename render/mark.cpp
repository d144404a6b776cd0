// mark.cpp - the strokes of the corner mark.
//
// Each glyph sits in a box 14 columns wide and 24 rows tall (rows 27 to 51), glyphs 19 columns
// apart from column 32. Closed outlines are drawn as cycles and open ones from their ends inward
// where it matters: the line walk leaves out each stroke's end point, and a stroke that starts
// where the previous one ended fills that gap.
#include "render/mark.h"

namespace {

constexpr int32_t kBottom = 27;
constexpr int32_t kMiddle = 39;
constexpr int32_t kTop = 51;

constexpr int32_t Glyph(int index) { return 32 + 19 * index; }  // left column of glyph `index`

constexpr int32_t P = Glyph(0);
constexpr int32_t A = Glyph(1);
constexpr int32_t V = Glyph(2);
constexpr int32_t O = Glyph(3);
constexpr int32_t Dash = Glyph(4);
constexpr int32_t Four = Glyph(5);
constexpr int32_t D = Glyph(6);

}  // namespace

const DrawColor kMarkColor = {50, 78, 40};

const MarkSegment kMarkSegments[kMarkSegmentCount] = {
    // P: stem up, bowl round to the middle of the stem.
    {P, kBottom, P, kTop},
    {P, kTop, P + 14, kTop},
    {P + 14, kTop, P + 14, kMiddle},
    {P + 14, kMiddle, P, kMiddle},
    // A: two slopes meeting at the top, and the bar.
    {A, kBottom, A + 7, kTop},
    {A + 7, kTop, A + 14, kBottom},
    {A + 3, 36, A + 11, 36},
    // V: two slopes meeting at the bottom.
    {V, kTop, V + 7, kBottom},
    {V + 7, kBottom, V + 14, kTop},
    // O: an octagon, corners cut by four.
    {O + 4, kBottom, O + 10, kBottom},
    {O + 10, kBottom, O + 14, kBottom + 4},
    {O + 14, kBottom + 4, O + 14, kTop - 4},
    {O + 14, kTop - 4, O + 10, kTop},
    {O + 10, kTop, O + 4, kTop},
    {O + 4, kTop, O, kTop - 4},
    {O, kTop - 4, O, kBottom + 4},
    {O, kBottom + 4, O + 4, kBottom},
    // Hyphen.
    {Dash + 2, kMiddle, Dash + 12, kMiddle},
    // 4: stem, slope from its top down to the left, and the bar across.
    {Four + 10, kBottom, Four + 10, kTop},
    {Four + 10, kTop, Four, 33},
    {Four, 33, Four + 14, 33},
    // D: a stem and a bow with cut corners, drawn as a cycle.
    {D, kBottom, D, kTop},
    {D, kTop, D + 8, kTop},
    {D + 8, kTop, D + 14, kTop - 6},
    {D + 14, kTop - 6, D + 14, kBottom + 6},
    {D + 14, kBottom + 6, D + 8, kBottom},
    {D + 8, kBottom, D, kBottom},
};
