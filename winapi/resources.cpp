// resources.cpp - icons, cursors, brushes and memory blocks.
//
// Provides LoadIconA, CreateCursor, DestroyCursor, CreateSolidBrush, DeleteObject, GlobalAlloc
// and GlobalFree. Differs from Win32: LoadIconA hands out one placeholder icon whatever is asked
// (the window manager chooses the icon here); brushes are the only GDI objects; GlobalAlloc
// takes only GMEM_FIXED. Where the video driver has no cursors, a cursor is made all the same
// and shows nothing.
#include "winapi/display/display.h"
#include "winapi/layer_state.h"

#include <cstdlib>
#include <new>

HICON LoadIconA(HINSTANCE, LPCSTR) { return &layer.applicationIcon; }

// Win32 planes to the display's: Win32 AND 1 / XOR 0 leaves the screen as it is, which the
// display calls "transparent" (mask 0, data 0); AND 0 gives the XOR colour; AND 1 / XOR 1 inverts.
HCURSOR CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int width, int height, const void* andPlane,
                     const void* xorPlane) {
    if (width <= 0 || height <= 0 || width % 8 != 0 || width > 256 || height > 256 || andPlane == nullptr ||
        xorPlane == nullptr) {
        return nullptr;
    }
    const int bytes = width / 8 * height;
    uint8_t data[256 / 8 * 256];
    uint8_t mask[256 / 8 * 256];
    const uint8_t* andBits = static_cast<const uint8_t*>(andPlane);
    const uint8_t* xorBits = static_cast<const uint8_t*>(xorPlane);
    for (int i = 0; i < bytes; ++i) {
        mask[i] = static_cast<uint8_t>(~andBits[i]);
        data[i] = static_cast<uint8_t>(~(andBits[i] ^ xorBits[i]));
    }
    WinapiCursor* cursor = new (std::nothrow) WinapiCursor;
    if (cursor == nullptr) return nullptr;
    cursor->display = DisplayCreateCursor(data, mask, width, height, xHotSpot, yHotSpot);
    return cursor;
}

BOOL DestroyCursor(HCURSOR cursor) {
    if (cursor == nullptr) return FALSE;
    DisplayDestroyCursor(cursor->display);
    delete cursor;
    return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    WinapiGdiObject* brush = new (std::nothrow) WinapiGdiObject;
    if (brush != nullptr) brush->color = color & 0xFFFFFFu;
    return brush;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (object == nullptr) return FALSE;
    delete object;
    return TRUE;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (flags != GMEM_FIXED) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    std::free(memory);
    return nullptr;
}
