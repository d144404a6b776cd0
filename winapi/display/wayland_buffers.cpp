// wayland_buffers.cpp - the Wayland back end: the window image is one of a few buffers in shared
// memory, attached to SDL's surface with only what changed marked as damage.
//
// SDL 2's Wayland driver has no window surface of its own; it would draw one through OpenGL,
// the whole window every frame, sized in the compositor's points. Here the image is a buffer of
// the window's size in device pixels, declared at the output's scale so that the compositor shows
// it one to one. The compositor may read a buffer it was given until it releases it, so a paint
// draws into one it does not hold: each buffer remembers which columns were written since it was
// last the image (the written bits the surface sets, a bit per 16 columns of a row), and is
// brought up to date from the newest one, those columns only, as it is presented: the paint
// writes most of them anyway, and clears their bits as it does (DisplayImage::behind).
// With two buffers that is what the last paint wrote; a third is taken only while the compositor
// holds both. To the caller it is one image (one serial), whose memory moves. After the output
// changes to a fractional scale, a viewport shows the output's pixels over the window (LayoutFor).
//
// The record is large (the damage list), so it lives on the heap while the window does.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "viewporter-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "winapi/display/backend.h"
#include "winapi/display/display_errors.h"
#include "winapi/display/display_state.h"
#include "winapi/display/written_bits.h"

namespace {

// Areas of the image; past its capacity, the list becomes the one box around them all.
struct AreaList {
    DisplayRect area[kMaxPresentAreas];
    int count = 0;
};

constexpr int kBufferCount = 3;

// Columns written into the image since a buffer was last the image: the image's written bits
// gathered, and the rows they lie in. While the buffer is the image and still behind, they are
// the image's behind bits (DisplayImage::behind), which the paint clears where it writes.
struct Behind {
    std::vector<uint64_t> bits;
    int top = 0;  // rows [top, bottom) hold every bit set; empty when top == bottom
    int bottom = 0;
};

// What the buffers are for the window as it is now: their size in device pixels, the scale they
// are declared at (one buffer pixel to one device pixel: the window's pixels over its points),
// and the points a viewport of the layer's own shows them over (0: none).
struct Layout {
    int width = 0;
    int height = 0;
    int scale = 1;
    int viewWidth = 0;
    int viewHeight = 0;
};

bool SameLayout(const Layout& a, const Layout& b) {
    return a.width == b.width && a.height == b.height && a.scale == b.scale && a.viewWidth == b.viewWidth &&
           a.viewHeight == b.viewHeight;
}

// Bytes of a buffer to copy: from `offset`, `bytes` long.
struct CopyRun {
    int64_t offset = 0;
    int bytes = 0;
};

struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    uint8_t* pixels = nullptr;
    bool held = false;     // given to the compositor and not yet released
    uint64_t drawnAt = 0;  // the paint it was last the image for; 0: never
    Behind behind;
};

}  // namespace

struct WaylandBuffers {
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    wl_event_queue* queue = nullptr;  // the layer's own: SDL dispatches the default one
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_viewport* viewport = nullptr;  // the layer's own, while it shows the image (see Create)
    wl_shm_pool* pool = nullptr;
    uint8_t* memory = nullptr;
    size_t size = 0;
    Layout layout;       // each buffer's memory is the window's size in device pixels
    int shownWidth = 0;  // what the compositor is told: whole points of it
    int shownHeight = 0;
    int stride = 0;
    uint64_t serial = 0;
    ShmBuffer buffers[kBufferCount];
    int current = 0;      // the buffer that is the image
    int behindFrom = -1;  // the buffer the image is still behind (its behind bits), or -1
    uint64_t paints = 0;
    std::vector<uint64_t> written;  // the image's written bits (DisplayImage::written)
    int wordsPerRow = 0;
    std::vector<CopyRun> runs;  // the catch-up's, kept for their memory
    AreaList unshown;           // drawn while the window could not be shown yet: its damage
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
    } else if (image->viewporter == nullptr && std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        image->viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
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
    if (image->viewport != nullptr) wp_viewport_destroy(image->viewport);
    if (image->viewporter != nullptr) wp_viewporter_destroy(image->viewporter);
    if (image->pool != nullptr) wl_shm_pool_destroy(image->pool);
    if (image->memory != nullptr) munmap(image->memory, image->size);
    if (image->shm != nullptr) wl_shm_destroy(image->shm);
    if (image->registry != nullptr) wl_registry_destroy(image->registry);
    if (image->queue != nullptr) wl_event_queue_destroy(image->queue);
    delete image;
}

bool Fail(WaylandBuffers* image, const char* text) {
    Release(image);
    return DisplayFail(DisplayErrorKind::kNotSupported, text);
}

// Brings a buffer up to date from the image's: the runs of columns written since. The runs are
// short (a stroke crosses a row in a few groups) and lie in memory untouched since the last
// frame, so they are listed first and each is asked for a few runs before it is copied: copied
// as found, every run would wait on memory twice.
void CatchUp(WaylandBuffers& image, const ShmBuffer& from, ShmBuffer& to) {
    Behind& behind = to.behind;
    std::vector<CopyRun>& runs = image.runs;
    runs.clear();
    for (int y = behind.top; y < behind.bottom; ++y) {
        uint64_t* bits = behind.bits.data() + int64_t(y) * image.wordsPerRow;
        for (int word = 0; word < image.wordsPerRow; ++word) {
            uint64_t run = bits[word];
            bits[word] = 0;
            while (run != 0) {
                const int first = __builtin_ctzll(run);
                const uint64_t rest = ~(run >> first);
                const int length = rest == 0 ? 64 : __builtin_ctzll(rest);  // the set bits from `first` on
                run = length + first == 64 ? 0 : run & ~(((uint64_t(1) << length) - 1) << first);
                const int left = (word * 64 + first) * kWrittenColumns;
                const int right = std::min(image.layout.width, left + length * kWrittenColumns);
                runs.push_back(CopyRun{int64_t(y) * image.stride + int64_t(left) * 4, (right - left) * 4});
            }
        }
    }
    behind.top = behind.bottom = 0;
    constexpr size_t kRunsAhead = 8;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i + kRunsAhead < runs.size()) {
            __builtin_prefetch(from.pixels + runs[i + kRunsAhead].offset);
            __builtin_prefetch(to.pixels + runs[i + kRunsAhead].offset, 1);
        }
        std::memcpy(to.pixels + runs[i].offset, from.pixels + runs[i].offset, static_cast<size_t>(runs[i].bytes));
    }
}

// Brings the image up to date with the buffer it was handed out behind, where the paint did not.
void FinishCatchUp(WaylandBuffers& image) {
    if (image.behindFrom < 0) return;
    CatchUp(image, image.buffers[image.behindFrom], image.buffers[image.current]);
    image.behindFrom = -1;
}

// What the paint wrote, for every buffer but the image: they fall behind by it.
void GatherWritten(WaylandBuffers& image) {
    int top = image.layout.height, bottom = 0;  // the rows written
    for (int y = 0; y < image.layout.height; ++y) {
        const size_t rowStart = size_t(int64_t(y) * image.wordsPerRow);
        for (int word = 0; word < image.wordsPerRow; ++word) {
            const uint64_t bits = image.written[rowStart + size_t(word)];
            if (bits == 0) continue;
            image.written[rowStart + size_t(word)] = 0;
            for (int i = 0; i < kBufferCount; ++i) {
                if (i != image.current) image.buffers[i].behind.bits[rowStart + size_t(word)] |= bits;
            }
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    if (top >= bottom) return;
    for (int i = 0; i < kBufferCount; ++i) {
        Behind& behind = image.buffers[i].behind;
        if (i == image.current) continue;
        const bool empty = behind.top == behind.bottom;
        behind.top = empty ? top : std::min(behind.top, top);
        behind.bottom = empty ? bottom : std::max(behind.bottom, bottom);
    }
}

// The free buffer that fell behind the least, or -1 when the compositor holds them all.
int FreeBuffer(const WaylandBuffers& image) {
    int best = -1;
    for (int i = 0; i < kBufferCount; ++i) {
        const ShmBuffer& b = image.buffers[i];
        if (!b.held && (best < 0 || b.drawnAt > image.buffers[best].drawnAt)) best = i;
    }
    return best;
}

int64_t NowMs() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads the compositor's releases, for up to `ms`, until one of the buffers is free.
void WaitForRelease(WaylandBuffers& image, int ms) {
    const int64_t until = NowMs() + ms;
    wl_display_dispatch_queue_pending(image.display, image.queue);
    while (FreeBuffer(image) < 0) {
        const int64_t left = until - NowMs();
        if (left <= 0) return;
        if (wl_display_prepare_read_queue(image.display, image.queue) != 0) {
            wl_display_dispatch_queue_pending(image.display, image.queue);
            continue;
        }
        wl_display_flush(image.display);
        pollfd fd = {wl_display_get_fd(image.display), POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left)) > 0) {
            wl_display_read_events(image.display);
        } else {
            wl_display_cancel_read(image.display);
        }
        wl_display_dispatch_queue_pending(image.display, image.queue);
    }
}

// Attaches the image's buffer with the areas as damage.
void Show(WaylandBuffers& image, const AreaList& changed) {
    ShmBuffer& shown = image.buffers[image.current];
    wl_surface_set_buffer_scale(image.surface, image.layout.scale);
    wl_surface_attach(image.surface, shown.buffer, 0, 0);
    const bool inBufferPixels =
        wl_proxy_get_version(reinterpret_cast<wl_proxy*>(image.surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    for (int i = 0; i < changed.count; ++i) {
        const DisplayRect& r = changed.area[i];
        if (inBufferPixels) {
            wl_surface_damage_buffer(image.surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
        } else {  // in the surface's points, rounded outwards
            const int s = image.layout.scale;
            wl_surface_damage(image.surface, r.left / s, r.top / s, (r.right + s - 1) / s - r.left / s,
                              (r.bottom + s - 1) / s - r.top / s);
        }
    }
    wl_surface_commit(image.surface);
    shown.held = true;
    wl_display_flush(image.display);
}

// SDL shows a full-screen window on an output of a fractional scale through a viewport of its
// own, a buffer of the output's pixels over the window's points; but only when it learnt the
// scale as it started. After a change to a fractional scale it sizes the window at the next whole
// scale, larger than the output, and the compositor would shrink the picture. Then the layer
// shows the output's pixels through a viewport of its own: when the window is full screen, its
// pixels are a whole number of times its points and outnumber the output's. A surface has one
// viewport at most, so once SDL's pixels were not a whole number of points (SDL's viewport), the
// layer never makes one; nor where the compositor offers no viewports (`viewports` false).
Layout LayoutFor(const WindowState& window, bool viewports) {
    static bool sdlMadeViewport = false;
    Layout layout;
    layout.width = window.width;
    layout.height = window.height;
    int points = 0, pointsHigh = 0, pixels = 0, pixelsHigh = 0;
    SDL_GetWindowSize(window.sdl, &points, &pointsHigh);
    SDL_GetWindowSizeInPixels(window.sdl, &pixels, &pixelsHigh);
    if (points <= 0 || pointsHigh <= 0) return layout;
    if (pixels % points != 0 || pixelsHigh % pointsHigh != 0) sdlMadeViewport = true;
    layout.scale = pixels >= points ? pixels / points : 1;
    const OutputWatch& output = display.output;
    if (!viewports || sdlMadeViewport || (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_FULLSCREEN) == 0 ||
        output.width < points || output.height < pointsHigh || pixels <= output.width || pixelsHigh <= output.height) {
        return layout;
    }
    return Layout{output.width, output.height, 1, points, pointsHigh};
}

bool Create(WindowState& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window.sdl, &info) || info.subsystem != SDL_SYSWM_WAYLAND) {
        return DisplayFail(DisplayErrorKind::kNotSupported, "the window is not a Wayland window");
    }
    WaylandBuffers* image = new WaylandBuffers;
    image->display = info.info.wl.display;
    image->surface = info.info.wl.surface;
    image->queue = wl_display_create_queue(image->display);
    wl_display* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(image->display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), image->queue);
    image->registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(image->registry, &kRegistryListener, image);
    if (wl_display_roundtrip_queue(image->display, image->queue) < 0 || image->shm == nullptr) {
        return Fail(image, "the compositor offers no shared-memory buffers");
    }

    const Layout layout = LayoutFor(window, image->viewporter != nullptr);
    image->layout = layout;
    window.width = layout.width;  // as the surface is told
    window.height = layout.height;
    // The compositor refuses a buffer whose size is not a whole number of points; the columns
    // and rows past them are the image's but not shown.
    image->shownWidth = layout.width / layout.scale * layout.scale;
    image->shownHeight = layout.height / layout.scale * layout.scale;
    // Rows start on cache lines, so that the bitmap copy's groups of pixels meet the changed
    // parts' edges.
    image->stride = (layout.width * 4 + 63) / 64 * 64;
    if (image->shownWidth <= 0 || image->shownHeight <= 0) return Fail(image, "the window has no pixels");
    if (layout.viewWidth > 0) {
        image->viewport = wp_viewporter_get_viewport(image->viewporter, image->surface);
        wp_viewport_set_destination(image->viewport, layout.viewWidth, layout.viewHeight);
    }

    // New memory is zero, black, as a new image is; a buffer never used costs no memory.
    const size_t bufferBytes = static_cast<size_t>(image->stride) * static_cast<size_t>(layout.height);
    image->size = bufferBytes * kBufferCount;
    const int fd = memfd_create("pavo-window-image", MFD_CLOEXEC);
    void* memory = MAP_FAILED;
    if (fd >= 0 && image->size <= size_t(INT32_MAX) && ftruncate(fd, static_cast<off_t>(image->size)) == 0) {
        memory = mmap(nullptr, image->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (memory == MAP_FAILED) {
        if (fd >= 0) close(fd);
        const int width = layout.width, height = layout.height;
        Release(image);
        return DisplayFailNoImageMemory(width, height);
    }
    image->memory = static_cast<uint8_t*>(memory);
    image->pool = wl_shm_create_pool(image->shm, fd, static_cast<int32_t>(image->size));
    close(fd);  // the pool keeps the memory
    for (int i = 0; i < kBufferCount; ++i) {
        ShmBuffer& b = image->buffers[i];
        const int32_t offset = static_cast<int32_t>(bufferBytes * size_t(i));
        b.buffer = wl_shm_pool_create_buffer(image->pool, offset, image->shownWidth, image->shownHeight, image->stride,
                                             WL_SHM_FORMAT_XRGB8888);
        b.pixels = image->memory + offset;
        wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
    }
    image->wordsPerRow = WrittenWords(layout.width);
    const size_t words = static_cast<size_t>(image->wordsPerRow) * static_cast<size_t>(layout.height);
    image->written.assign(words, 0);
    for (ShmBuffer& b : image->buffers) b.behind.bits.assign(words, 0);
    image->runs.reserve(static_cast<size_t>(layout.height) * 8);  // a frame's runs: none made while animating
    image->serial = NextImageSerial();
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
    const Layout layout = LayoutFor(window, image == nullptr || image->viewporter != nullptr);
    if (image != nullptr && SameLayout(image->layout, layout)) {
        window.width = layout.width;
        window.height = layout.height;
        return;
    }
    Close(window, true);
    if (!Create(window)) DisplayLost("the window image");
}

// The image is the buffer last drawn into while the compositor does not hold it; once it does,
// a free one brought up to date takes its place. Should the compositor hold all of them for
// long, drawing goes on in the image's own buffer rather than stop.
bool Image(WindowState& window, DisplayImage& out) {
    WaylandBuffers* image = window.buffers;
    if (image == nullptr) return false;
    wl_display_dispatch_queue_pending(image->display, image->queue);
    if (image->buffers[image->current].held) {
        constexpr int kLongestReleaseWaitMs = 100;
        if (FreeBuffer(*image) < 0) WaitForRelease(*image, kLongestReleaseWaitMs);
        const int next = FreeBuffer(*image);
        if (next >= 0) {
            FinishCatchUp(*image);
            image->behindFrom = image->current;
            image->current = next;
        }
    }
    const bool behind = image->behindFrom >= 0;
    image->buffers[image->current].drawnAt = ++image->paints;
    out.pixels = image->buffers[image->current].pixels;
    out.width = image->layout.width;
    out.height = image->layout.height;
    out.pitch = image->stride;
    out.bytesPerPixel = 4;
    out.redMask = 0xFF0000u;
    out.greenMask = 0xFF00u;
    out.blueMask = 0xFFu;
    out.alphaMask = 0;
    out.serial = image->serial;
    out.written = image->written.data();
    out.writtenWordsPerRow = image->wordsPerRow;
    out.behind = behind ? image->buffers[image->current].behind.bits.data() : nullptr;
    out.behindSource = behind ? image->buffers[image->behindFrom].pixels : nullptr;
    return true;
}

void Present(WindowState& window, const DisplayRect* changed, int count) {
    WaylandBuffers* image = window.buffers;
    if (image == nullptr) return;
    FinishCatchUp(*image);
    GatherWritten(*image);
    Add(image->unshown, changed, count);
    // Nothing may be attached before the compositor has configured the shown window.
    if (image->unshown.count == 0 || (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_SHOWN) == 0) return;
    Show(*image, image->unshown);
    image->unshown.count = 0;
}

// Takes the compositor's buffer releases, and shows what was drawn before the window could be.
void Pump(WindowState& window) {
    WaylandBuffers* image = window.buffers;
    if (image == nullptr) return;
    wl_display_dispatch_queue_pending(image->display, image->queue);
    if (image->unshown.count > 0) Present(window, nullptr, 0);
}

}  // namespace

const DisplayBackEnd kWaylandBackEnd = {"Wayland shared-memory buffers", Create, Destroy, Resize, Image, Present, Pump};
