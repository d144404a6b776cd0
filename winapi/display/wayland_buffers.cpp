// wayland_buffers.cpp - the Wayland back end: the window image is memory of the layer's own,
// shown through shared-memory buffers attached to SDL's surface with only what changed marked as
// damage.
//
// SDL 2's Wayland driver has no window surface of its own; it would draw one through OpenGL,
// the whole window every frame, sized in the compositor's points. Here the image is memory of
// the layer's at the window's size in device pixels, and each present copies the changed areas
// into one of two buffers in shared memory, declared at the output's scale so the compositor
// shows it one to one. Two buffers, because the compositor may read the one it was given until
// it releases it: each buffer remembers the area it has fallen behind the image by, and is
// brought up to date before it is shown. When both are held, the change waits for a release
// (the back end's pump).
//
// The record is large (the area lists), so it lives on the heap while the window does.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "winapi/display/backend.h"
#include "winapi/display/display_errors.h"

namespace {

// Areas of the image; past its capacity, the list becomes the one box around them all.
struct AreaList {
    DisplayRect area[kMaxPresentAreas];
    int count = 0;
};

struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    uint8_t* pixels = nullptr;
    bool held = false;  // given to the compositor and not yet released
    AreaList behind;    // what of the image this buffer does not have yet
};

}  // namespace

struct WaylandBuffers {
    uint8_t* image = nullptr;  // the window image, memory of the layer's
    int imagePitch = 0;
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    wl_event_queue* queue = nullptr;  // the layer's own: SDL dispatches the default one
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wl_shm_pool* pool = nullptr;
    uint8_t* memory = nullptr;
    size_t size = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    int scale = 1;
    ShmBuffer buffers[2];
    AreaList waiting;  // changed while both buffers were held
};

namespace {

void Add(AreaList& list, const DisplayRect* areas, int count) {
    if (list.count + count > kMaxPresentAreas) {
        DisplayRect box;
        for (int i = 0; i < list.count; ++i) UniteRect(box, list.area[i]);
        for (int i = 0; i < count; ++i) UniteRect(box, areas[i]);
        list.area[0] = box;
        list.count = RectIsEmpty(box) ? 0 : 1;
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (!RectIsEmpty(areas[i])) list.area[list.count++] = areas[i];
    }
}

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    WaylandBuffers* image = static_cast<WaylandBuffers*>(data);
    if (image->shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
        image->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->held = false; }

const wl_buffer_listener kBufferListener = {OnRelease};

void Release(WaylandBuffers* image) {
    for (ShmBuffer& b : image->buffers) {
        if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
    }
    if (image->pool != nullptr) wl_shm_pool_destroy(image->pool);
    if (image->memory != nullptr) munmap(image->memory, image->size);
    if (image->shm != nullptr) wl_shm_destroy(image->shm);
    if (image->registry != nullptr) wl_registry_destroy(image->registry);
    if (image->queue != nullptr) wl_event_queue_destroy(image->queue);
    std::free(image->image);
    delete image;
}

bool Fail(WaylandBuffers* image, const char* text) {
    Release(image);
    return DisplayFail(DisplayErrorKind::kNotSupported, text);
}

// Copies the union of two lists of the image's areas into the buffer, each pixel once: the
// areas a buffer fell behind by and the new ones mostly overlap, since the figure moves little
// from one frame to the next. Row by row, the spans of the areas that hold the row are sorted
// and joined.
void CopyIn(ShmBuffer& buffer, const WaylandBuffers& image, const AreaList& a, const AreaList& b) {
    static DisplayRect areas[2 * kMaxPresentAreas];
    int count = 0;
    const DisplayRect bounds = {0, 0, image.width, image.height};
    for (const AreaList* list : {&a, &b}) {
        for (int i = 0; i < list->count; ++i) {
            DisplayRect r = list->area[i];
            if (ClipRect(r, bounds)) areas[count++] = r;
        }
    }
    std::sort(areas, areas + count, [](const DisplayRect& p, const DisplayRect& q) { return p.top < q.top; });
    static int active[2 * kMaxPresentAreas];  // indices of the areas that hold the row
    int activeCount = 0, next = 0;
    for (int y = count > 0 ? areas[0].top : 0; y < bounds.bottom && (next < count || activeCount > 0); ++y) {
        int kept = 0;
        for (int i = 0; i < activeCount; ++i) {
            if (areas[active[i]].bottom > y) active[kept++] = active[i];
        }
        activeCount = kept;
        while (next < count && areas[next].top <= y) active[activeCount++] = next++;
        std::sort(active, active + activeCount, [](int p, int q) { return areas[p].left < areas[q].left; });
        const uint8_t* source = image.image + int64_t(y) * image.imagePitch;
        uint8_t* target = buffer.pixels + int64_t(y) * image.stride;
        for (int i = 0; i < activeCount;) {
            int left = areas[active[i]].left, right = areas[active[i]].right;
            for (++i; i < activeCount && areas[active[i]].left <= right; ++i) {
                if (areas[active[i]].right > right) right = areas[active[i]].right;
            }
            std::memcpy(target + int64_t(left) * 4, source + int64_t(left) * 4, static_cast<size_t>(right - left) * 4);
        }
    }
}

// Shows the image's changed areas through a buffer the compositor does not hold; false when it
// holds both.
bool Show(WaylandBuffers& image, const AreaList& changed) {
    ShmBuffer* free = nullptr;
    for (ShmBuffer& b : image.buffers) {
        if (!b.held) free = &b;
    }
    if (free == nullptr) return false;
    CopyIn(*free, image, free->behind, changed);
    free->behind.count = 0;
    for (ShmBuffer& b : image.buffers) {
        if (&b != free) Add(b.behind, changed.area, changed.count);
    }
    wl_surface_set_buffer_scale(image.surface, image.scale);
    wl_surface_attach(image.surface, free->buffer, 0, 0);
    const bool inBufferPixels =
        wl_proxy_get_version(reinterpret_cast<wl_proxy*>(image.surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    for (int i = 0; i < changed.count; ++i) {
        const DisplayRect& r = changed.area[i];
        if (inBufferPixels) {
            wl_surface_damage_buffer(image.surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
        } else {  // in the surface's points, rounded outwards
            const int s = image.scale;
            wl_surface_damage(image.surface, r.left / s, r.top / s, (r.right + s - 1) / s - r.left / s,
                              (r.bottom + s - 1) / s - r.top / s);
        }
    }
    wl_surface_commit(image.surface);
    free->held = true;
    wl_display_flush(image.display);
    return true;
}

// One buffer pixel to one device pixel: the window's size in pixels over its size in points.
int WindowScale(SDL_Window* sdl) {
    int points = 0, pointsHigh = 0, pixels = 0, pixelsHigh = 0;
    SDL_GetWindowSize(sdl, &points, &pointsHigh);
    SDL_GetWindowSizeInPixels(sdl, &pixels, &pixelsHigh);
    return points > 0 && pixels >= points ? pixels / points : 1;
}

bool Create(WindowState& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window.sdl, &info) || info.subsystem != SDL_SYSWM_WAYLAND) {
        return DisplayFail(DisplayErrorKind::kNotSupported, "the window is not a Wayland window");
    }
    WaylandBuffers* image = new WaylandBuffers;
    // Rows start on cache lines, as a shared-memory image's do, so that the bitmap copy's groups
    // of pixels meet the changed parts' edges.
    image->imagePitch = (window.width * 4 + 63) / 64 * 64;
    image->image = static_cast<uint8_t*>(std::aligned_alloc(64, size_t(image->imagePitch) * size_t(window.height)));
    if (image->image == nullptr) {
        Release(image);
        return DisplayFailNoImageMemory(window.width, window.height);
    }
    std::memset(image->image, 0, size_t(image->imagePitch) * size_t(window.height));
    image->display = info.info.wl.display;
    image->surface = info.info.wl.surface;
    image->scale = WindowScale(window.sdl);
    // The compositor refuses a buffer whose size is not a whole number of points.
    image->width = window.width / image->scale * image->scale;
    image->height = window.height / image->scale * image->scale;
    image->stride = image->width * 4;
    if (image->width <= 0 || image->height <= 0) return Fail(image, "the window has no pixels");

    image->queue = wl_display_create_queue(image->display);
    wl_display* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(image->display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), image->queue);
    image->registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(image->registry, &kRegistryListener, image);
    if (wl_display_roundtrip_queue(image->display, image->queue) < 0 || image->shm == nullptr) {
        return Fail(image, "the compositor offers no shared-memory buffers");
    }

    image->size = static_cast<size_t>(image->stride) * image->height * 2;
    const int fd = memfd_create("pavo-window-image", MFD_CLOEXEC);
    void* memory = MAP_FAILED;
    if (fd >= 0 && ftruncate(fd, static_cast<off_t>(image->size)) == 0) {
        memory = mmap(nullptr, image->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (memory == MAP_FAILED) {
        if (fd >= 0) close(fd);
        const int width = image->width, height = image->height;
        Release(image);
        return DisplayFailNoImageMemory(width, height);
    }
    image->memory = static_cast<uint8_t*>(memory);
    image->pool = wl_shm_create_pool(image->shm, fd, static_cast<int32_t>(image->size));
    close(fd);  // the pool keeps the memory
    for (int i = 0; i < 2; ++i) {
        ShmBuffer& b = image->buffers[i];
        const int32_t offset = i * image->stride * image->height;
        b.buffer = wl_shm_pool_create_buffer(image->pool, offset, image->width, image->height, image->stride,
                                             WL_SHM_FORMAT_XRGB8888);
        b.pixels = image->memory + offset;
        b.behind.count = 0;  // the image starts black, and so does new memory
        wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
    }
    window.buffers = image;
    return true;
}

// `replaced`: a new image of another size follows at once, so the surface keeps showing the old
// buffer until the new one is attached, instead of being unmapped (which would need a new
// configure from the compositor before anything may be attached again).
void Close(WindowState& window, bool replaced) {
    WaylandBuffers* image = window.buffers;
    if (image == nullptr) return;
    // The surface is SDL's and outlives the buffers: it must not keep showing freed memory.
    // Destroying a buffer the compositor still holds is allowed while its memory is left as it
    // is, so a replaced image's buffers go without unmapping the surface.
    if (!replaced) {
        wl_surface_attach(image->surface, nullptr, 0, 0);
        wl_surface_commit(image->surface);
    }
    Release(image);
    window.buffers = nullptr;
}

void Destroy(WindowState& window) { Close(window, false); }

// The window's new size, or the same pixels at another scale (the output's scale changed): new
// buffers, declared at the new scale, or the compositor would enlarge the picture.
void Resize(WindowState& window) {
    const WaylandBuffers* image = window.buffers;
    if (image != nullptr && image->width == window.width && image->height == window.height &&
        image->scale == WindowScale(window.sdl)) {
        return;
    }
    Close(window, true);
    if (!Create(window)) DisplayLost("the window image");
}

bool Image(WindowState& window, DisplayImage& out) {
    const WaylandBuffers* image = window.buffers;
    if (image == nullptr) return false;
    out.pixels = image->image;
    out.width = window.width;
    out.height = window.height;
    out.pitch = image->imagePitch;
    out.bytesPerPixel = 4;
    out.redMask = 0xFF0000u;
    out.greenMask = 0xFF00u;
    out.blueMask = 0xFFu;
    out.alphaMask = 0;
    return true;
}

void Present(WindowState& window, const DisplayRect* changed, int count) {
    WaylandBuffers* image = window.buffers;
    if (image == nullptr) return;
    Add(image->waiting, changed, count);
    // Nothing may be attached before the compositor has configured the shown window.
    if (image->waiting.count == 0 || (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_SHOWN) == 0) return;
    wl_display_dispatch_queue_pending(image->display, image->queue);
    if (Show(*image, image->waiting)) image->waiting.count = 0;
}

// Takes the compositor's buffer releases, and shows what waited for one.
void Pump(WindowState& window) {
    WaylandBuffers* image = window.buffers;
    if (image == nullptr) return;
    wl_display_dispatch_queue_pending(image->display, image->queue);
    if (image->waiting.count > 0) Present(window, nullptr, 0);
}

}  // namespace

const DisplayBackEnd kWaylandBackEnd = {"Wayland shared-memory buffers", Create, Destroy, Resize, Image, Present, Pump};
