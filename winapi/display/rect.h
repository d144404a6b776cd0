// rect.h - rectangles of the window image, and the three things done with them: test for
// nothing, widen to take in another, clip to bounds. The one place these live; both parts of
// the layer use them.
//
// Half-open: [left, right) x [top, bottom), in device pixels from the window's top-left.
#pragma once

struct DisplayRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

inline bool RectIsEmpty(const DisplayRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Widens `into` to take in r; an empty r changes nothing, an empty `into` becomes r.
inline void UniteRect(DisplayRect& into, const DisplayRect& r) {
    if (RectIsEmpty(r)) return;
    if (RectIsEmpty(into)) {
        into = r;
        return;
    }
    if (r.left < into.left) into.left = r.left;
    if (r.top < into.top) into.top = r.top;
    if (r.right > into.right) into.right = r.right;
    if (r.bottom > into.bottom) into.bottom = r.bottom;
}

// Clips r to bounds; false when nothing is left.
inline bool ClipRect(DisplayRect& r, const DisplayRect& bounds) {
    if (r.left < bounds.left) r.left = bounds.left;
    if (r.top < bounds.top) r.top = bounds.top;
    if (r.right > bounds.right) r.right = bounds.right;
    if (r.bottom > bounds.bottom) r.bottom = bounds.bottom;
    return r.left < r.right && r.top < r.bottom;
}
