// window_image.cpp - the window image: the memory a window's pictures are drawn in, and how a
// changed part of it reaches the screen.
//
// On X11 the image is SDL's window surface, shared with the X server, and a changed rectangle is
// one SDL_UpdateWindowSurfaceRects. SDL 2's Wayland driver has no window surface of its own
// (it would draw one through OpenGL, in the compositor's points); there the image is memory of
// the layer's at the window's size in device pixels, shown through wayland_image.cpp. Either way
// the image keeps what was drawn in it, as the bitmap copy's black marks need. Depends on SDL's
// window surface.
#include "winapi/layer.h"
#include "winapi/winapi_sdl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The layer's own image, at the window's size, and the buffers that show it.
bool CreateOwnImage(WinapiWindow& window) {
    // Rows start on cache lines, as a shared-memory image's do, so that the bitmap copy's groups
    // of pixels meet the changed parts' edges.
    const size_t pitch = (static_cast<size_t>(window.width) * 4 + 63) / 64 * 64;
    window.ownPixels = std::aligned_alloc(64, pitch * static_cast<size_t>(window.height));
    if (window.ownPixels != nullptr) {
        window.ownImage = SDL_CreateRGBSurfaceWithFormatFrom(window.ownPixels, window.width, window.height, 32,
                                                             static_cast<int>(pitch), SDL_PIXELFORMAT_RGB888);
    }
    if (window.ownImage == nullptr) {
        FailNoImageMemory(window.width, window.height);
        return false;
    }
    SDL_FillRect(window.ownImage, nullptr, 0);
    return OpenWaylandImage(window);
}

void DestroyOwnImage(WinapiWindow& window, bool replaced = false) {
    CloseWaylandImage(window, replaced);
    if (window.ownImage != nullptr) SDL_FreeSurface(window.ownImage);
    std::free(window.ownPixels);
    window.ownImage = nullptr;
    window.ownPixels = nullptr;
}

bool CreateSurfaceImage(const WinapiWindow& window) {
    const char* undrawable = UndrawableDisplayReason(window.sdl);
    if (*undrawable != '\0') {
        FailWith(ERROR_NOT_SUPPORTED, undrawable);
        return false;
    }
    if (SDL_GetWindowSurface(window.sdl) != nullptr) return true;
    // On X11 the image is memory of the program's or shared with the server; another driver may
    // have no image to give at all.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") == 0) {
        FailNoImageMemory(window.width, window.height);
        return false;
    }
    char text[160];
    std::snprintf(text, sizeof text, "SDL's %s video driver gives the window no image to draw in", driver);
    FailWith(ERROR_NOT_ENOUGH_MEMORY, text);
    return false;
}

}  // namespace

void FailNoImageMemory(int width, int height) {
    char text[160];
    std::snprintf(text, sizeof text, "not enough memory for the %dx%d window image", width, height);
    FailWith(ERROR_NOT_ENOUGH_MEMORY, text);
}

bool CreateWindowImage(WinapiWindow& window) {
    return OnWayland() && !window.foreign ? CreateOwnImage(window) : CreateSurfaceImage(window);
}

void DestroyWindowImage(WinapiWindow& window) { DestroyOwnImage(window); }

void ResizeWindowImage() {
    WinapiWindow& window = layer.window;
    if (window.ownImage == nullptr) return;  // SDL's window surface follows the window itself
    if (window.ownImage->w == window.width && window.ownImage->h == window.height) {
        // The same pixels at another scale (the output's scale changed): new buffers, declared
        // at the new scale, or the compositor would enlarge the picture.
        if (!WaylandImageScaleChanged(window)) return;
    }
    DestroyOwnImage(window, true);
    if (!CreateOwnImage(window)) LoseDisplay("the window image");
}

SDL_Surface* WindowImage() {
    WinapiWindow& window = layer.window;
    ++layer.presented.imageLookups;
    if (window.ownImage != nullptr) return window.ownImage;
    // Creating the window made sure there is one; one that cannot be had again (after the
    // display resized the window) leaves nothing to show on.
    SDL_Surface* surface = SDL_GetWindowSurface(window.sdl);
    if (surface == nullptr) LoseDisplay("the window image");
    return surface;
}

void PresentImageRects(const RECT* areas, int count) {
    WinapiWindow& window = layer.window;
    if (window.ownImage != nullptr) {
        PresentWaylandImage(areas, count);
        return;
    }
    static SDL_Rect rects[kMaxDirtyRects];
    for (int i = 0; i < count; ++i) {
        rects[i] = SDL_Rect{areas[i].left, areas[i].top, areas[i].right - areas[i].left, areas[i].bottom - areas[i].top};
    }
    // SDL's surface is current: a paint looked it up as it began, and a resize since (which would
    // make SDL refuse the update) is followed by a paint of the whole window.
    SDL_UpdateWindowSurfaceRects(window.sdl, rects, count);
}

SDL_Surface* WinapiWindowImage(HWND hwnd) { return WinapiSdlWindow(hwnd) != nullptr ? WindowImage() : nullptr; }
