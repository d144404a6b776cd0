// request_joining.cpp - see request_joining.h.
#include "winapi/display/x11/request_joining.h"

// Each area is compared only with the last one written, so neighbours join only when they arrive
// consecutively, left to right.
int JoinForRequests(const DisplayRect* areas, int count, DisplayRect* out) {
    int joined = 0;
    for (int i = 0; i < count; ++i) {
        const DisplayRect& r = areas[i];
        if (joined > 0) {
            DisplayRect& last = out[joined - 1];
            const int64_t gap = int64_t(r.left) - last.right;
            const int64_t rows = int64_t(last.bottom) - last.top;
            // Over 100 rows a gap of 25 columns (2500 pixels) still joins; 26 starts a new
            // request.
            if (last.top == r.top && last.bottom == r.bottom && gap >= 0 && gap * rows <= kPixelsARequestCosts) {
                last.right = r.right;
                continue;
            }
        }
        out[joined++] = r;
    }
    return joined;
}
