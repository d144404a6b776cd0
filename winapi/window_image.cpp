// window_image.cpp - the window image: the memory a window's pictures are drawn in, and how a
// changed part of it reaches the screen.
//
// On X11 the image is SDL's window surface, shared with the X server, and a changed rectangle is
// one SDL_UpdateWindowSurfaceRects. SDL 2's Wayland driver has no window surface of its own: it
// makes one through a renderer, sized in the compositor's points, so that a scaled output
// enlarges it. There the image is memory of the layer's at the window's size in device pixels,
// and a change is copied into a streaming texture of the same size that SDL's renderer draws one
// texel to one pixel, on a window that declares itself high-DPI so the compositor leaves it
// alone. Either way the image keeps what was drawn in it, as the bitmap copy's black marks need.
// Depends on SDL's window surface, renderer and textures.
#include "winapi/layer.h"
#include "winapi/winapi_sdl.h"

#include <cstdio>
#include <cstring>

namespace {

// The layer's own image and the texture that shows it, at the window's size.
bool CreateOwnImage(WinapiWindow& window) {
    window.ownImage = SDL_CreateRGBSurfaceWithFormat(0, window.width, window.height, 32, SDL_PIXELFORMAT_RGB888);
    if (window.ownImage != nullptr) {
        window.texture = SDL_CreateTexture(window.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                           window.width, window.height);
    }
    if (window.texture != nullptr) {
        SDL_SetTextureScaleMode(window.texture, SDL_ScaleModeNearest);
        SDL_FillRect(window.ownImage, nullptr, 0);
        return true;
    }
    char text[160];
    std::snprintf(text, sizeof text, "not enough memory for the %dx%d window image", window.width, window.height);
    FailWith(ERROR_NOT_ENOUGH_MEMORY, text);
    return false;
}

void DestroyOwnImage(WinapiWindow& window) {
    if (window.texture != nullptr) SDL_DestroyTexture(window.texture);
    if (window.ownImage != nullptr) SDL_FreeSurface(window.ownImage);
    window.texture = nullptr;
    window.ownImage = nullptr;
}

bool CreateRenderedImage(WinapiWindow& window) {
    // No vsync: the program's timer paces the frames, and a hidden window must not stall it.
    window.renderer = SDL_CreateRenderer(window.sdl, -1, 0);
    if (window.renderer == nullptr) {
        char text[200];
        std::snprintf(text, sizeof text, "SDL's %s video driver gives the window no renderer to draw with (%s)",
                      SDL_GetCurrentVideoDriver(), SDL_GetError());
        FailWith(ERROR_NOT_SUPPORTED, text);
        return false;
    }
    return CreateOwnImage(window);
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
    char text[160];
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") == 0) {
        std::snprintf(text, sizeof text, "not enough memory for the %dx%d window image", window.width, window.height);
    } else {
        std::snprintf(text, sizeof text, "SDL's %s video driver gives the window no image to draw in", driver);
    }
    FailWith(ERROR_NOT_ENOUGH_MEMORY, text);
    return false;
}

}  // namespace

bool WindowNeedsOwnImage() { return OnWayland(); }

bool CreateWindowImage(WinapiWindow& window) {
    return WindowNeedsOwnImage() && !window.foreign ? CreateRenderedImage(window) : CreateSurfaceImage(window);
}

void DestroyWindowImage(WinapiWindow& window) {
    DestroyOwnImage(window);
    if (window.renderer != nullptr) SDL_DestroyRenderer(window.renderer);
    window.renderer = nullptr;
}

void ResizeWindowImage() {
    WinapiWindow& window = layer.window;
    if (window.renderer == nullptr) return;  // SDL's window surface follows the window itself
    if (window.ownImage != nullptr && window.ownImage->w == window.width && window.ownImage->h == window.height) return;
    DestroyOwnImage(window);
    if (!CreateOwnImage(window)) LoseDisplay("the window image");
}

SDL_Surface* WindowImage() {
    WinapiWindow& window = layer.window;
    if (window.renderer != nullptr) {
        if (window.ownImage == nullptr) LoseDisplay("the window image");
        return window.ownImage;
    }
    // Creating the window made sure there is one; one that cannot be had again (after the
    // display resized the window) leaves nothing to show on.
    SDL_Surface* surface = SDL_GetWindowSurface(window.sdl);
    if (surface == nullptr) LoseDisplay("the window image");
    return surface;
}

void PresentImageRect(const SDL_Rect& area) {
    WinapiWindow& window = layer.window;
    SDL_Surface* image = WindowImage();
    if (window.renderer == nullptr) {
        SDL_UpdateWindowSurfaceRects(window.sdl, &area, 1);
        return;
    }
    const uint8_t* from = static_cast<const uint8_t*>(image->pixels) + int64_t(area.y) * image->pitch + int64_t(area.x) * 4;
    SDL_UpdateTexture(window.texture, &area, from, image->pitch);
    // A renderer's back buffer holds nothing after a present: the whole picture is drawn each time.
    const SDL_Rect whole = {0, 0, window.width, window.height};
    SDL_RenderClear(window.renderer);
    SDL_RenderCopy(window.renderer, window.texture, nullptr, &whole);
    SDL_RenderPresent(window.renderer);
}

SDL_Surface* WinapiWindowImage(HWND hwnd) { return WinapiSdlWindow(hwnd) != nullptr ? WindowImage() : nullptr; }
