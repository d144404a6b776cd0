// buffers.cpp - the Wayland window's image: a ring of buffers in shared memory (buffer_ring.h),
// attached to the window's surface with only what changed marked as damage (buffers.h).
//
// The image is a buffer of the window's size in device pixels, declared at the output's scale
// (or shown through a viewport at a fractional one) so that the compositor shows it one to one.
// The compositor holds a buffer it was given until it releases it; the ring draws each paint
// into one it does not hold.
//
// The record is large (the damage list), so it lives on the heap while the window does.
#include "winapi/display/wayland/buffers.h"

#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "viewporter-client-protocol.h"

#include "winapi/display/buffer_ring.h"
#include "winapi/display/display_errors.h"

namespace {

// Areas of the image; past its capacity, the list becomes the one box around them all.
struct AreaList {
    DisplayRect area[kMaxPresentAreas];
    int count = 0;
};

// A buffer of the ring as the compositor knows it; its release lets go of the ring's.
struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    RingBuffer* ring = nullptr;
};

}  // namespace

struct WaylandBuffers {
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    // The buffers' own, for their releases: waiting for one must not dispatch a configure or
    // input in the middle of a paint.
    wl_event_queue* queue = nullptr;
    wp_viewport* viewport = nullptr;  // while the layout asks for one
    wl_shm_pool* pool = nullptr;
    uint8_t* memory = nullptr;
    size_t size = 0;
    BufferLayout layout;  // each buffer's memory is the window's size in device pixels
    int shownWidth = 0;   // what the compositor is told: whole points of it
    int shownHeight = 0;
    BufferRing ring;
    ShmBuffer shm[kRingBuffers];
    AreaList unshown;  // drawn while the window could not be shown yet: its damage
    // The compositor says it has shown a commit by the frame callback asked with it, and sends
    // none for a surface nobody can see. One asked at a time: the surface is seen while it is
    // answered within kUnseenAfterMs.
    wl_callback* frame = nullptr;
    int64_t frameAskedMs = 0;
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

void OnRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->ring->held = false; }

const wl_buffer_listener kBufferListener = {.release = OnRelease};

void OnFrameShown(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    static_cast<WaylandBuffers*>(data)->frame = nullptr;
}

const wl_callback_listener kFrameListener = {.done = OnFrameShown};

// Longer than any output's frame takes (a 10 Hz one's too), yet only a few of the loop's ticks.
constexpr int64_t kUnseenAfterMs = 200;

void Release(WaylandBuffers* image) {
    if (image->frame != nullptr) wl_callback_destroy(image->frame);
    for (ShmBuffer& b : image->shm) {
        if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
    }
    if (image->viewport != nullptr) wp_viewport_destroy(image->viewport);
    if (image->pool != nullptr) wl_shm_pool_destroy(image->pool);
    if (image->memory != nullptr) munmap(image->memory, image->size);
    if (image->queue != nullptr) wl_event_queue_destroy(image->queue);
    delete image;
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
    while (FreeRingBuffer(image.ring) < 0) {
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
    const int shown = image.ring.current;
    wl_surface_set_buffer_scale(image.surface, image.layout.scale);
    wl_surface_attach(image.surface, image.shm[shown].buffer, 0, 0);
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
    if (image.frame == nullptr) {
        image.frame = wl_surface_frame(image.surface);
        wl_callback_add_listener(image.frame, &kFrameListener, &image);
        image.frameAskedMs = NowMs();
    }
    wl_surface_commit(image.surface);
    image.ring.buffers[shown].held = true;
    wl_display_flush(image.display);
}

}  // namespace

WaylandBuffers* CreateBuffers(wl_display* display, wl_surface* surface, wl_shm* shm, wp_viewporter* viewporter,
                              const BufferLayout& layout) {
    WaylandBuffers* image = new WaylandBuffers;
    image->display = display;
    image->surface = surface;
    image->queue = wl_display_create_queue(display);
    image->layout = layout;
    // The compositor refuses a buffer whose size is not a whole number of points; the columns
    // and rows past them are the image's but not shown.
    image->shownWidth = layout.width / layout.scale * layout.scale;
    image->shownHeight = layout.height / layout.scale * layout.scale;
    // Rows start on cache lines, so that the bitmap copy's groups of pixels meet the changed
    // parts' edges.
    const int stride = (layout.width * 4 + 63) / 64 * 64;
    if (image->shownWidth <= 0 || image->shownHeight <= 0) {
        Release(image);
        DisplayFail(DisplayErrorKind::kNotSupported, "the window has no pixels");
        return nullptr;
    }
    if (layout.viewWidth > 0 && viewporter != nullptr) {
        image->viewport = wp_viewporter_get_viewport(viewporter, image->surface);
        wp_viewport_set_destination(image->viewport, layout.viewWidth, layout.viewHeight);
    }

    // New memory is zero, black, as a new image is; a buffer never used costs no memory.
    const size_t bufferBytes = static_cast<size_t>(stride) * static_cast<size_t>(layout.height);
    image->size = bufferBytes * kRingBuffers;
    const int fd = memfd_create("pavo-window-image", MFD_CLOEXEC);
    void* memory = MAP_FAILED;
    if (fd >= 0 && image->size <= size_t(INT32_MAX) && ftruncate(fd, static_cast<off_t>(image->size)) == 0) {
        memory = mmap(nullptr, image->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (memory == MAP_FAILED) {
        if (fd >= 0) close(fd);
        const int width = layout.width, height = layout.height;
        Release(image);
        DisplayFailNoImageMemory(width, height);
        return nullptr;
    }
    image->memory = static_cast<uint8_t*>(memory);
    wl_shm* shmOnQueue = static_cast<wl_shm*>(wl_proxy_create_wrapper(shm));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(shmOnQueue), image->queue);
    image->pool = wl_shm_create_pool(shmOnQueue, fd, static_cast<int32_t>(image->size));
    wl_proxy_wrapper_destroy(shmOnQueue);
    close(fd);  // the pool keeps the memory
    InitBufferRing(image->ring, image->memory, layout.width, layout.height, stride);
    for (int i = 0; i < kRingBuffers; ++i) {
        ShmBuffer& b = image->shm[i];
        const int32_t offset = static_cast<int32_t>(bufferBytes * size_t(i));
        b.buffer = wl_shm_pool_create_buffer(image->pool, offset, image->shownWidth, image->shownHeight, stride,
                                             WL_SHM_FORMAT_XRGB8888);
        b.ring = &image->ring.buffers[i];
        wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
    }
    return image;
}

void DestroyBuffers(WaylandBuffers* image, bool replaced) {
    if (image == nullptr) return;
    // The surface outlives the buffers: it must not keep showing freed memory. Destroying a
    // buffer the compositor still holds is allowed while its memory is left as it is, so a
    // replaced image's buffers go without unmapping the surface (which would need a new
    // configure before anything may be attached again).
    if (!replaced) {
        wl_surface_attach(image->surface, nullptr, 0, 0);
        wl_surface_commit(image->surface);
    }
    Release(image);
}

const BufferLayout& BuffersLayout(const WaylandBuffers& image) { return image.layout; }

// Should the compositor hold every buffer, its releases are waited for a little (buffer_ring.h).
void BuffersImage(WaylandBuffers* image, DisplayImage& out) {
    wl_display_dispatch_queue_pending(image->display, image->queue);
    BufferRing& ring = image->ring;
    constexpr int kLongestReleaseWaitMs = 100;
    if (ring.buffers[ring.current].held && FreeRingBuffer(ring) < 0) WaitForRelease(*image, kLongestReleaseWaitMs);
    RingImage(ring, out);
}

void PresentBuffers(WaylandBuffers* image, const DisplayRect* changed, int count, bool showable) {
    RingPainted(image->ring);
    Add(image->unshown, changed, count);
    // Nothing may be attached before the compositor has configured the shown window.
    if (image->unshown.count == 0 || !showable) return;
    Show(*image, image->unshown);
    image->unshown.count = 0;
}

bool BuffersSeen(const WaylandBuffers* image) {
    return image->frame == nullptr || NowMs() - image->frameAskedMs < kUnseenAfterMs;
}

void PumpBuffers(WaylandBuffers* image, bool showable) {
    wl_display_dispatch_queue_pending(image->display, image->queue);
    if (image->unshown.count > 0 && showable) PresentBuffers(image, nullptr, 0, true);
}

wl_buffer* MakeShmBuffer(wl_shm* shm, int width, int height, uint32_t format,
                         const std::function<void(uint32_t* pixels)>& fill) {
    const size_t size = size_t(width) * size_t(height) * 4;
    const int fd = memfd_create("pavo-buffer", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, off_t(size)) != 0) {
        close(fd);
        return nullptr;
    }
    if (fill) {
        void* memory = mmap(nullptr, size, PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        fill(static_cast<uint32_t*>(memory));
        munmap(memory, size);
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(size));
    close(fd);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, format);
    wl_shm_pool_destroy(pool);
    return buffer;
}
