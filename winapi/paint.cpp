// paint.cpp - the paint context, StretchDIBits into the window image, and the hand-over of what
// a paint changed to the display.
//
// A paint's drawing lands in the display's window image, clipped to the invalid area as Win32
// clips a paint DC. The image is looked up once as the paint begins; EndPaint fences the bitmap
// copy's writes once and hands the display every area the drawing changed in one call. A display
// that keeps no image (a page's canvas) takes each copy and fill itself as it is made, clipped
// the same way, and the hand-over only ends the paint.
//
// Differs from Win32: there is one paint DC, good only between BeginPaint and EndPaint;
// StretchDIBits takes only what the host uses, an unscaled copy of a bottom-up 24-bit BI_RGB
// bitmap with DIB_RGB_COLORS and SRCCOPY, and returns 0 for every other form rather than draw
// something else.
#include "winapi/paint.h"

#include <algorithm>
#include <cstring>

#include "winapi/bitmap_copy.h"
#include "winapi/display/display.h"
#include "winapi/display/image_writes.h"
#include "winapi/layer_state.h"
#include "winapi/winapi_layer.h"

namespace {

// A colour's pixel in the image's format: each channel's top bits where its mask says, and
// every alpha bit set.
uint32_t MapColour(const DisplayImage& image, uint8_t red, uint8_t green, uint8_t blue) {
    const auto place = [](uint32_t mask, uint8_t value) -> uint32_t {
        if (mask == 0) return 0;
        const int bits = __builtin_popcount(mask), shift = __builtin_ctz(mask);
        return (bits >= 8 ? uint32_t(value) << (bits - 8) : uint32_t(value) >> (8 - bits)) << shift & mask;
    };
    return place(image.redMask, red) | place(image.greenMask, green) | place(image.blueMask, blue) | image.alphaMask;
}

// Any format but 32-bit 0x00RRGGBB: slow, exact, and not expected on a true-colour display.
void ConvertRowGeneric(uint8_t* out, const uint8_t* in, int count, const DisplayImage& image) {
    const int bytes = image.bytesPerPixel;
    for (int i = 0; i < count; ++i, in += 3, out += bytes) {
        const uint32_t pixel = MapColour(image, in[2], in[1], in[0]);
        std::memcpy(out, &pixel, static_cast<size_t>(bytes));  // little-endian low bytes
    }
}

void FillArea(const DisplayImage& image, const DisplayRect& r, uint32_t pixel) {
    ReadyAreaToWrite(image, r);
    NoteAreaWritten(image, r);
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* row = image.pixels + int64_t(y) * image.pitch;
        if (image.bytesPerPixel == 4) {
            std::fill(reinterpret_cast<uint32_t*>(row) + r.left, reinterpret_cast<uint32_t*>(row) + r.right, pixel);
            continue;
        }
        for (int x = r.left; x < r.right; ++x) {
            std::memcpy(row + int64_t(x) * image.bytesPerPixel, &pixel, static_cast<size_t>(image.bytesPerPixel));
        }
    }
}

// What a paint may draw in: its image, or the window where the display takes the drawing.
DisplayRect DrawingBounds(const WinapiDc& dc) {
    if (dc.image != nullptr) return DisplayRect{0, 0, dc.image->width, dc.image->height};
    return DisplayRect{0, 0, layer.window.width, layer.window.height};
}

void MarkDirty(WinapiDc& dc, const DisplayRect& r) {
    if (RectIsEmpty(r)) return;
    // A copy over what the erase just filled is one area, not two.
    if (dc.dirtyCount > 0) {
        DisplayRect& last = dc.dirty[dc.dirtyCount - 1];
        if (r.left >= last.left && r.top >= last.top && r.right <= last.right && r.bottom <= last.bottom) return;
        if (r.left <= last.left && r.top <= last.top && r.right >= last.right && r.bottom >= last.bottom) {
            last = r;
            return;
        }
    }
    if (dc.dirtyCount < kMaxPresentAreas) {
        dc.dirty[dc.dirtyCount++] = r;
        return;
    }
    UniteRect(dc.dirty[kMaxPresentAreas - 1], r);
}

// The areas, clipped to the window, reach the display in one call.
void Present(DisplayRect* areas, int count) {
    WinapiWindow& window = layer.window;
    if (!window.alive) return;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        DisplayRect r = areas[i];
        if (!ClipRect(r, DisplayRect{0, 0, window.width, window.height})) continue;
        if (r.left == 0 && r.top == 0 && r.right == window.width && r.bottom == window.height) {
            window.wholeShownSinceShow = true;
        }
        areas[kept++] = r;
    }
    if (kept == 0) return;
    DisplayPresent(areas, kept);
    ++layer.presents;
    layer.presentedCount = kept;
    for (int i = 0; i < kept && i < 16; ++i) layer.presented[i] = areas[i];
}

}  // namespace

void PresentWholeWindow() {
    DisplayRect whole = {0, 0, layer.window.width, layer.window.height};
    Present(&whole, 1);
}

bool EraseBackground(HWND hwnd, HDC dc) {
    WinapiWindow& window = layer.window;
    if (hwnd != &window || dc == nullptr || window.background == nullptr || !dc->painting) return false;
    DisplayRect r = dc->clip;
    if (!ClipRect(r, DrawingBounds(*dc))) return true;
    const COLORREF c = window.background->color;  // 0x00BBGGRR
    const uint8_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
    if (dc->image != nullptr) {
        FillArea(*dc->image, r, MapColour(*dc->image, red, green, blue));
    } else {
        DisplayFillArea(r, red, green, blue);
    }
    MarkDirty(*dc, r);
    return true;
}

// =============================================================================================
// The paint context
// =============================================================================================

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    WinapiWindow& window = layer.window;
    WinapiDc& dc = layer.paintDc;
    if (hwnd != &window || !window.alive || paint == nullptr) return nullptr;
    std::memset(paint, 0, sizeof *paint);
    dc.window = hwnd;
    dc.clip = window.invalid ? window.invalidRect : DisplayRect{};
    dc.dirtyCount = 0;
    dc.painting = true;
    dc.image = DisplayTakesDrawing() ? nullptr : &DisplayWindowImage();
    dc.copiesToFinish = false;
    const bool erase = window.eraseInvalid;
    window.invalid = false;  // the area is valid again once painting begins
    window.eraseInvalid = false;
    paint->hdc = &dc;
    paint->rcPaint = RECT{dc.clip.left, dc.clip.top, dc.clip.right, dc.clip.bottom};
    if (erase) paint->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0) == 0;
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
        ++layer.fences;
        dc.copiesToFinish = false;
    }
    if (hwnd != &layer.window) return TRUE;
    int kept = 0;
    for (int i = 0; i < dc.dirtyCount; ++i) {
        DisplayRect changed = dc.dirty[i];
        if (ClipRect(changed, dc.clip)) dc.dirty[kept++] = changed;
    }
    Present(dc.dirty, kept);
    dc.dirtyCount = 0;
    return TRUE;
}

// =============================================================================================
// The bitmap copy
// =============================================================================================

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    WinapiWindow& window = layer.window;
    WinapiDc& dc = layer.paintDc;
    if (hdc != &dc || !dc.painting || !window.alive || bits == nullptr || info == nullptr) return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 24 || header.biCompression != BI_RGB ||
        header.biWidth <= 0 || header.biHeight <= 0 || usage != DIB_RGB_COLORS || rop != SRCCOPY ||
        destWidth != srcWidth || destHeight != srcHeight || srcWidth <= 0 || srcHeight <= 0) {
        return 0;
    }

    // The source rectangle's origin is its lower-left corner, as for any bottom-up DIB.
    const int64_t rowLength = (int64_t(header.biWidth) * 3 + 3) / 4 * 4;
    DisplayRect target = {xDest, yDest, xDest + destWidth, yDest + destHeight};
    if (!ClipRect(target, dc.clip) || !ClipRect(target, DrawingBounds(dc))) return srcHeight;
    // The columns and rows the source holds; those outside it are left alone.
    const int64_t sourceX = xSrc + (target.left - xDest);
    const int64_t skip = sourceX < 0 ? -sourceX : 0;
    const int64_t usable = std::min<int64_t>(target.right - target.left, header.biWidth - sourceX) - skip;
    if (usable <= 0) return srcHeight;
    const int64_t sourceRowAt0 = int64_t(ySrc) + srcHeight - 1 + yDest;  // the source row of window row 0
    const DisplayRect copied = {
        target.left + static_cast<int>(skip),
        static_cast<int>(std::max<int64_t>(target.top, sourceRowAt0 - header.biHeight + 1)),
        target.left + static_cast<int>(skip + usable),
        static_cast<int>(std::min<int64_t>(target.bottom, sourceRowAt0 + 1)),
    };
    if (RectIsEmpty(copied)) return srcHeight;
    const int left = copied.left, pixels = copied.right - copied.left;
    const uint8_t* source = static_cast<const uint8_t*>(bits);
    if (dc.image == nullptr) {
        const int64_t topRow = sourceRowAt0 - copied.top;  // window rows go down, a bottom-up source's up
        DisplayCopyRows(
            DisplayBitmapRows{source + topRow * rowLength + (sourceX + skip) * 3, static_cast<ptrdiff_t>(-rowLength)},
            copied);
        MarkDirty(dc, copied);
        return srcHeight;
    }
    const DisplayImage& image = *dc.image;
    // The fast path: 32-bit 0x00RRGGBB pixels, the format of every true-colour X display, in
    // rows of whole words, with the image's marks.
    const bool xrgb = TakesRowCopies(image) && image.width == window.width && image.height == window.height;
    uint64_t* behind = xrgb ? ReadyToCopyArea(image, copied) : nullptr;
    if (!xrgb) ReadyAreaToWrite(image, copied);
    DisplayRect changedHere;  // what this call changed: one of the DC's changed areas
    for (int y = copied.top; y < copied.bottom; ++y) {
        const int64_t sourceRow = sourceRowAt0 - y;  // counted from the bottom
        const uint8_t* in = source + sourceRow * rowLength + (sourceX + skip) * 3;
        if (!xrgb) {
            uint8_t* out = image.pixels + int64_t(y) * image.pitch + int64_t(left) * image.bytesPerPixel;
            ConvertRowGeneric(out, in, pixels, image);
            continue;
        }
        uint32_t* imageRow = reinterpret_cast<uint32_t*>(image.pixels + int64_t(y) * image.pitch);
        const CopyRowBits rowBits = RowCopyBits(image, behind, y);
        // Window rows go down while a bottom-up source's go up.
        constexpr int64_t kRowsAhead = 4;
        const CopySpan changed = CopyRow(imageRow, rowBits, in - int64_t(left) * 3, window.width, left, left + pixels,
                                         image.alphaMask, static_cast<ptrdiff_t>(-kRowsAhead * rowLength));
        UniteRect(changedHere, DisplayRect{changed.first, y, changed.last, y + 1});
    }
    if (xrgb) {
        dc.copiesToFinish = true;
    } else {
        NoteAreaWritten(image, copied);
        changedHere = copied;
    }
    MarkDirty(dc, changedHere);
    return srcHeight;
}

// =============================================================================================
// For the layer's tests
// =============================================================================================

WinapiPresentLog WinapiPresented() {
    WinapiPresentLog log;
    log.presents = layer.presents;
    log.areaCount = layer.presentedCount;
    for (int i = 0; i < layer.presentedCount && i < 16; ++i) {
        const DisplayRect& r = layer.presented[i];
        log.areas[i] = RECT{r.left, r.top, r.right, r.bottom};
    }
    log.imageLookups = DisplayImageLookups();
    log.fences = layer.fences;
    return log;
}

const DisplayImage* WinapiWindowImage(HWND hwnd) {
    return hwnd == &layer.window && layer.window.alive && !DisplayTakesDrawing() ? &DisplayWindowImage() : nullptr;
}
