// request_joining.h - the areas of one present, joined into fewer requests to the X server.
//
// Each area is one request (an XShmPutImage), which costs the server about as much as copying
// kPixelsARequestCosts pixels (measured on Xvfb: docs/performance.md). So an area that follows
// another in the same rows, after a gap that costs less than a request, is sent with it as one:
// the gap's pixels go along, as they are in the image. Areas in other rows, or overlapping the
// one before, stay apart.
//
// Error convention: pure, cannot fail.
#pragma once

#include <cstdint>

#include "winapi/display/rect.h"

constexpr int64_t kPixelsARequestCosts = 2500;

// Writes the joined areas to `out` (room for `count`), in order; returns how many.
int JoinForRequests(const DisplayRect* areas, int count, DisplayRect* out);
