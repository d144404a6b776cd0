// surface.cpp - the X11 window image, SDL's window surface: of the layer's own window, or of
// another program's X window drawn through SDL, which is watched for its end and size besides.
//
// On X11 the surface is shared with the X server, and the changed rectangles of a paint are one
// SDL_UpdateWindowSurfaceRects. SDL makes a new surface when the window's size changes; the
// lookup at each paint picks it up.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "winapi/display/x11/state.h"
#include "winapi/display/x11/x11.h"
#include "winapi/display/display_errors.h"
#include "winapi/display/driver.h"
#include "winapi/display/x11/request_joining.h"

namespace {

// Why an SDL window cannot be drawn on, or "" when it can: the display's format must be one the
// surface can write (true colour of depth 15, 16, 24 or 32). `reason` has room for 200.
const char* UndrawableReason(SDL_Window* sdlWindow, char* reason, size_t size) {
    const Uint32 format = SDL_GetWindowPixelFormat(sdlWindow);
    if (format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(format) &&
        format != SDL_PIXELFORMAT_ARGB2101010) {
        return "";
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    XWindowAttributes attributes;
    if (SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11 &&
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) {
        const Visual* visual = attributes.visual;
        char kind[64];
        if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
            std::snprintf(kind, sizeof kind, "%d bits a channel", __builtin_popcountl(visual->red_mask));
        } else {
            std::snprintf(kind, sizeof kind, "%d colours from a palette", visual->map_entries);
        }
        std::snprintf(reason, size,
                      "the display has depth %d (%s), and pavo draws only on "
                      "true-colour displays of depth 15, 16, 24 or 32",
                      attributes.depth, kind);
    } else {
        std::snprintf(reason, size, "the display's pixel format is %s, which pavo cannot draw in",
                      SDL_GetPixelFormatName(format));
    }
    return reason;
}

}  // namespace

bool CreateSurface(WindowState& window) {
    char reason[200];
    const char* undrawable = UndrawableReason(window.sdl, reason, sizeof reason);
    if (*undrawable != '\0') return DisplayFail(DisplayErrorKind::kNotSupported, undrawable);
    // The image is memory of the program's or shared with the server: without it, there is none.
    if (SDL_GetWindowSurface(window.sdl) == nullptr) return DisplayFailNoImageMemory(window.width, window.height);
    if (window.foreign) WatchForeignWindow(window.foreignId, window.width, window.height);
    return true;
}

void DestroySurface(WindowState& window) {
    if (window.foreign) ForgetForeignWindow();
}

bool SurfaceImage(WindowState& window, DisplayImage& image) {
    SDL_Surface* surface = SDL_GetWindowSurface(window.sdl);
    if (surface == nullptr) return false;
    const SDL_PixelFormat* format = surface->format;
    // SDL makes a new surface for a new size; `image` holds what the last lookup found. A new
    // image's pixels are unknown: every group may be lit.
    if (image.serial == 0 || image.pixels != surface->pixels || image.pitch != surface->pitch ||
        image.width != surface->w || image.height != surface->h) {
        image.serial = NextImageSerial();
        window.writes.wordsPerRow = WrittenWords(surface->w);
        window.marks.assign(size_t(window.writes.wordsPerRow) * size_t(surface->h), ~uint64_t(0));
        window.writes.mayBeLit = window.marks.data();
    }
    image.writes = &window.writes;
    image.pixels = static_cast<uint8_t*>(surface->pixels);
    image.width = surface->w;
    image.height = surface->h;
    image.pitch = surface->pitch;
    image.bytesPerPixel = format->BytesPerPixel;
    image.redMask = format->Rmask;
    image.greenMask = format->Gmask;
    image.blueMask = format->Bmask;
    image.alphaMask = format->Amask;
    return true;
}

// SDL's surface is current: a paint looked it up as it began, and a resize since (which would
// make SDL refuse the update) is followed by a paint of the whole window.
void PresentSurface(WindowState& window, const DisplayRect* areas, int count) {
    static DisplayRect joined[kMaxPresentAreas];
    static SDL_Rect rects[kMaxPresentAreas];
    if (count > kMaxPresentAreas) count = kMaxPresentAreas;
    const int requests = JoinForRequests(areas, count, joined);
    for (int i = 0; i < requests; ++i) {
        const DisplayRect& r = joined[i];
        rects[i] = SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    SDL_UpdateWindowSurfaceRects(window.sdl, rects, requests);
}
