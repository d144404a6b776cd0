// paint.cpp - invalidation, the paint context and StretchDIBits into the window image.
//
// Provides InvalidateRect, BeginPaint, EndPaint and StretchDIBits, and the default background
// erase. A paint's drawing lands in the window image (window_image.cpp), clipped to the
// invalid area as Win32 clips a paint DC; EndPaint presents only what the drawing changed.
//
// Differs from Win32: the invalid area is kept as one rectangle (its bounding box); there is one
// paint DC, good only between BeginPaint and EndPaint; StretchDIBits takes only what the host
// uses, an unscaled copy of a bottom-up 24-bit BI_RGB bitmap with DIB_RGB_COLORS and SRCCOPY, and
// returns 0 for every other form rather than draw something else. Depends on the window
// image and on bitmap_copy.h for the common 32-bit image format.
#include "winapi/layer.h"
#include "winapi/bitmap_copy.h"
#include "winapi/winapi_sdl.h"

#include <algorithm>
#include <cstring>

namespace {

// Sizes the group marks to the window image; they start over whenever the image is a new one.
void ReadyGroupMarks(const SDL_Surface* surface) {
    WinapiWindow& window = layer.window;
    const size_t count = static_cast<size_t>(GroupMarkWords(window.width) * window.height);
    if (window.groupMayBeLit.size() != count || window.marksImage != surface->pixels ||
        window.marksPitch != surface->pitch) {
        window.groupMayBeLit.assign(count, ~uint64_t(0));
        window.marksImage = surface->pixels;
        window.marksPitch = surface->pitch;
    }
}

// Any other surface format: slow, exact, and not expected on a true-colour display.
void ConvertRowGeneric(uint8_t* out, const uint8_t* in, int count, const SDL_PixelFormat* format) {
    const int bytes = format->BytesPerPixel;
    for (int i = 0; i < count; ++i, in += 3, out += bytes) {
        const Uint32 pixel = SDL_MapRGB(format, in[2], in[1], in[0]);
        std::memcpy(out, &pixel, static_cast<size_t>(bytes));  // little-endian low bytes
    }
}

}  // namespace

// =============================================================================================
// Between the units
// =============================================================================================

bool RectIsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

void UniteRect(RECT& into, const RECT& r) {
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

bool ClipRect(RECT& r, const RECT& bounds) {
    if (r.left < bounds.left) r.left = bounds.left;
    if (r.top < bounds.top) r.top = bounds.top;
    if (r.right > bounds.right) r.right = bounds.right;
    if (r.bottom > bounds.bottom) r.bottom = bounds.bottom;
    return r.left < r.right && r.top < r.bottom;
}

void PresentRects(const RECT* rects, int count) {
    WinapiWindow& window = layer.window;
    if (!window.alive || count <= 0) return;
    static RECT areas[kMaxDirtyRects];
    int kept = 0;
    for (int i = 0; i < count && kept < kMaxDirtyRects; ++i) {
        const RECT& r = rects[i];
        if (RectIsEmpty(r)) continue;
        if (r.left <= 0 && r.top <= 0 && r.right >= window.width && r.bottom >= window.height) {
            window.wholeShownSinceShow = true;
        }
        areas[kept++] = r;
    }
    if (kept == 0) return;
    PresentImageRects(areas, kept);
    WinapiPresentLog& log = layer.presented;
    ++log.presents;
    log.areaCount = kept;
    for (int i = 0; i < kept && i < 16; ++i) log.areas[i] = areas[i];
}

const WinapiPresentLog& WinapiPresented() { return layer.presented; }

void PresentWholeWindow() {
    const RECT whole = {0, 0, layer.window.width, layer.window.height};
    PresentRects(&whole, 1);
}

void ForgetBlackGroups(int top, int bottom) {
    WinapiWindow& window = layer.window;
    if (top < 0) top = 0;
    if (bottom > window.height) bottom = window.height;
    if (top >= bottom) return;
    // The marks may still be sized for the window before a resize: stay within them.
    std::vector<uint64_t>& marks = window.groupMayBeLit;
    const size_t perRow = static_cast<size_t>(GroupMarkWords(window.width));
    const size_t from = std::min(marks.size(), static_cast<size_t>(top) * perRow);
    const size_t to = std::min(marks.size(), static_cast<size_t>(bottom) * perRow);
    std::fill(marks.begin() + static_cast<ptrdiff_t>(from), marks.begin() + static_cast<ptrdiff_t>(to), ~uint64_t(0));
}

void MarkDirty(WinapiDc& dc, const RECT& r) {
    if (RectIsEmpty(r)) return;
    // A copy over what the erase just filled is one area, not two.
    if (dc.dirtyCount > 0) {
        RECT& last = dc.dirty[dc.dirtyCount - 1];
        if (r.left >= last.left && r.top >= last.top && r.right <= last.right && r.bottom <= last.bottom) return;
        if (r.left <= last.left && r.top <= last.top && r.right >= last.right && r.bottom >= last.bottom) {
            last = r;
            return;
        }
    }
    if (dc.dirtyCount < kMaxDirtyRects) {
        dc.dirty[dc.dirtyCount++] = r;
        return;
    }
    UniteRect(dc.dirty[kMaxDirtyRects - 1], r);
}

bool EraseBackground(HWND hwnd, HDC dc) {
    WinapiWindow& window = layer.window;
    if (hwnd != &window || dc == nullptr || window.background == nullptr || dc->image == nullptr) return false;
    SDL_Surface* surface = dc->image;
    const RECT& r = dc->clip;
    SDL_Rect area = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    const COLORREF c = window.background->color;  // 0x00BBGGRR
    SDL_FillRect(surface, &area, SDL_MapRGB(surface->format, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    MarkDirty(*dc, r);
    ForgetBlackGroups(r.top, r.bottom);
    return true;
}

// =============================================================================================
// Invalidation and the paint context
// =============================================================================================

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WinapiWindow& window = layer.window;
    if (hwnd != &window || !window.alive) return FALSE;
    RECT r = rect ? *rect : RECT{0, 0, window.width, window.height};
    if (!ClipRect(r, RECT{0, 0, window.width, window.height})) return TRUE;
    if (!window.invalid) {
        window.invalidRect = r;
    } else {
        RECT& u = window.invalidRect;
        if (r.left < u.left) u.left = r.left;
        if (r.top < u.top) u.top = r.top;
        if (r.right > u.right) u.right = r.right;
        if (r.bottom > u.bottom) u.bottom = r.bottom;
    }
    window.invalid = true;
    if (erase) window.eraseInvalid = true;
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    WinapiWindow& window = layer.window;
    WinapiDc& dc = layer.paintDc;
    if (hwnd != &window || !window.alive || paint == nullptr) return nullptr;
    std::memset(paint, 0, sizeof *paint);
    dc.window = hwnd;
    dc.clip = window.invalid ? window.invalidRect : RECT{0, 0, 0, 0};
    dc.dirtyCount = 0;
    dc.painting = true;
    dc.image = WindowImage();
    dc.copiesToFinish = false;
    const bool erase = window.eraseInvalid;
    window.invalid = false;  // the area is valid again once painting begins
    window.eraseInvalid = false;
    paint->hdc = &dc;
    paint->rcPaint = dc.clip;
    if (erase) {
        paint->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0) == 0;
    }
    return &dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    WinapiDc& dc = layer.paintDc;
    if (paint == nullptr || paint->hdc != &dc || !dc.painting) return FALSE;
    dc.painting = false;
    dc.image = nullptr;
    // One fence for all the paint's copies, before the display may read what they wrote.
    if (dc.copiesToFinish) {
        FinishRowCopies();
        ++layer.presented.fences;
        dc.copiesToFinish = false;
    }
    if (hwnd != &layer.window) return TRUE;
    int kept = 0;
    for (int i = 0; i < dc.dirtyCount; ++i) {
        RECT changed = dc.dirty[i];
        if (ClipRect(changed, dc.clip)) dc.dirty[kept++] = changed;
    }
    PresentRects(dc.dirty, kept);
    dc.dirtyCount = 0;
    return TRUE;
}

// =============================================================================================
// The bitmap copy
// =============================================================================================

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop) {
    WinapiWindow& window = layer.window;
    WinapiDc& dc = layer.paintDc;
    if (hdc != &dc || !dc.painting || !window.alive || bits == nullptr || info == nullptr) return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 24 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight <= 0 ||
        usage != DIB_RGB_COLORS || rop != SRCCOPY || destWidth != srcWidth ||
        destHeight != srcHeight || srcWidth <= 0 || srcHeight <= 0) {
        return 0;
    }
    SDL_Surface* surface = dc.image;

    // The source rectangle's origin is its lower-left corner, as for any bottom-up DIB.
    const int64_t rowLength = (int64_t(header.biWidth) * 3 + 3) / 4 * 4;
    RECT target = {xDest, yDest, xDest + destWidth, yDest + destHeight};
    if (!ClipRect(target, dc.clip) || !ClipRect(target, RECT{0, 0, surface->w, surface->h})) {
        return srcHeight;
    }
    const SDL_PixelFormat* format = surface->format;
    // The fast path: 32-bit 0x00RRGGBB pixels, the format of every true-colour X display, in
    // rows of whole words.
    const bool xrgb = format->BytesPerPixel == 4 && format->Rmask == 0xFF0000u &&
                      format->Gmask == 0xFF00u && format->Bmask == 0xFFu &&
                      surface->w == window.width && surface->h == window.height &&
                      reinterpret_cast<uintptr_t>(surface->pixels) % 4 == 0 && surface->pitch % 4 == 0;
    if (xrgb) ReadyGroupMarks(surface);
    const uint8_t* image = static_cast<const uint8_t*>(bits);
    RECT changedHere = {0, 0, 0, 0};  // what this call changed: one of the DC's changed areas
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (int y = target.top; y < target.bottom; ++y) {
        const int64_t sourceX = xSrc + (target.left - xDest);
        const int64_t sourceRow = ySrc + (srcHeight - 1 - (y - yDest));  // counted from the bottom
        const int count = target.right - target.left;
        if (sourceRow < 0 || sourceRow >= header.biHeight) continue;
        int64_t skip = sourceX < 0 ? -sourceX : 0;  // columns outside the image are left alone
        int64_t usable = count - skip;
        if (sourceX + count > header.biWidth) usable -= sourceX + count - header.biWidth;
        if (usable <= 0) continue;
        const uint8_t* in = image + sourceRow * rowLength + (sourceX + skip) * 3;
        const int left = target.left + static_cast<int>(skip);
        const int pixels = static_cast<int>(usable);
        if (!xrgb) {
            uint8_t* out = static_cast<uint8_t*>(surface->pixels) + int64_t(y) * surface->pitch +
                           int64_t(left) * format->BytesPerPixel;
            ConvertRowGeneric(out, in, pixels, format);
            UniteRect(changedHere, RECT{left, y, left + pixels, y + 1});
            continue;
        }
        uint32_t* imageRow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                         int64_t(y) * surface->pitch);
        uint64_t* marks = window.groupMayBeLit.data() + int64_t(y) * GroupMarkWords(window.width);
        // Window rows go down while a bottom-up source's go up.
        constexpr int64_t kRowsAhead = 4;
        const CopySpan changed = CopyRow(imageRow, marks, in - int64_t(left) * 3, window.width, left,
                                         left + pixels, format->Amask, -kRowsAhead * rowLength);
        UniteRect(changedHere, RECT{changed.first, y, changed.last, y + 1});
    }
    if (xrgb) dc.copiesToFinish = true;
    MarkDirty(dc, changedHere);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return srcHeight;
}
