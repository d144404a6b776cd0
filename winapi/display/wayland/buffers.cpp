// buffers.cpp - the Wayland window's image: one of a few buffers in shared memory, attached to
// the window's surface with only what changed marked as damage (buffers.h).
//
// The image is a buffer of the window's size in device pixels, declared at the output's scale
// (or shown through a viewport at a fractional one) so that the compositor shows it one to one.
// The compositor may read a buffer it was given until it releases it, so a paint
// draws into one it does not hold: each buffer remembers which columns were written since it was
// last the image (the written bits the surface sets, a bit per 16 columns of a row), and is
// brought up to date from the newest one, those columns only, as it is presented: the paint
// writes most of them anyway, and clears their bits as it does (DisplayImage::behind). Each
// buffer keeps its own group marks (DisplayImage::mayBeLit), so that neither the paint nor the
// catch-up writes a group black in both buffers, and a group the image holds black is cleared
// rather than copied.
// With two buffers that is what the last paint wrote; a third is taken only while the compositor
// holds both. To the caller it is one image (one serial), whose memory moves.
//
// The record is large (the damage list), so it lives on the heap while the window does.
#include "winapi/display/wayland/buffers.h"

#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "viewporter-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "winapi/display/display_errors.h"
#include "winapi/display/driver.h"
#include "winapi/display/image_writes.h"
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

struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    uint8_t* pixels = nullptr;
    bool held = false;     // given to the compositor and not yet released
    uint64_t drawnAt = 0;  // the paint it was last the image for; 0: never
    Behind behind;
    std::vector<uint64_t> mayBeLit;  // its group marks (DisplayImage::mayBeLit)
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
    int stride = 0;
    uint64_t serial = 0;
    ShmBuffer buffers[kBufferCount];
    int current = 0;      // the buffer that is the image
    int behindFrom = -1;  // the buffer the image is still behind (its behind bits), or -1
    uint64_t paints = 0;
    std::vector<uint64_t> written;  // the image's written bits (DisplayImage::written)
    int wordsPerRow = 0;
    ImageWrites writes;           // what the paint's writes note and do, as the image is handed out
    std::vector<CopyRun> copies;  // the catch-up's, kept for their memory
    std::vector<CopyRun> clears;
    AreaList unshown;  // drawn while the window could not be shown yet: its damage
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

void OnRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->held = false; }

const wl_buffer_listener kBufferListener = {.release = OnRelease};

void Release(WaylandBuffers* image) {
    for (ShmBuffer& b : image->buffers) {
        if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
    }
    if (image->viewport != nullptr) wp_viewport_destroy(image->viewport);
    if (image->pool != nullptr) wl_shm_pool_destroy(image->pool);
    if (image->memory != nullptr) munmap(image->memory, image->size);
    if (image->queue != nullptr) wl_event_queue_destroy(image->queue);
    delete image;
}

// Zeroes `bytes` from `out`, which starts a 64-byte line: whole lines go around the cache, since
// the compositor reads them next and nothing here does.
void ClearRun(uint8_t* out, int bytes) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; bytes >= 64; bytes -= 64, out += 64) {
        __m128i* line = reinterpret_cast<__m128i*>(out);
        _mm_stream_si128(line, zero);
        _mm_stream_si128(line + 1, zero);
        _mm_stream_si128(line + 2, zero);
        _mm_stream_si128(line + 3, zero);
    }
#endif
    std::memset(out, 0, static_cast<size_t>(bytes));
}

// Makes the writes that went around the cache visible, before the compositor may read them.
void FinishClears() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Brings a buffer up to date from the image's: the runs of columns written since. Most of what
// a frame leaves behind is black in the image, and black already in the buffer too, so the marks
// sort it first: a run black in both is passed over, one black in the image cleared. The runs to
// copy are short (a stroke crosses a row in a few groups) and lie in memory untouched since the
// last frame, so each is asked for a few runs before it is copied: copied as found, every run
// would wait on memory twice.
void CatchUp(WaylandBuffers& image, const ShmBuffer& from, ShmBuffer& to) {
    Behind& behind = to.behind;
    CatchUpBits bits;
    bits.behind = behind.bits.data();
    bits.sourceMayBeLit = from.mayBeLit.data();
    bits.targetMayBeLit = to.mayBeLit.data();
    bits.wordsPerRow = image.wordsPerRow;
    bits.width = image.layout.width;
    bits.stride = image.stride;
    ListCatchUpRuns(bits, behind.top, behind.bottom, image.copies, image.clears);
    behind.top = behind.bottom = 0;
    const std::vector<CopyRun>& runs = image.copies;
    constexpr size_t kRunsAhead = 8;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i + kRunsAhead < runs.size()) {
            __builtin_prefetch(from.pixels + runs[i + kRunsAhead].offset);
            __builtin_prefetch(to.pixels + runs[i + kRunsAhead].offset, 1);
        }
        // Most runs are a group or two of 16 pixels: copied a cache line at a time in place,
        // rather than through a call each.
        uint8_t* out = to.pixels + runs[i].offset;
        const uint8_t* in = from.pixels + runs[i].offset;
        int bytes = runs[i].bytes;
        for (; bytes >= 64; bytes -= 64, out += 64, in += 64) std::memcpy(out, in, 64);
        if (bytes > 0) std::memcpy(out, in, static_cast<size_t>(bytes));
    }
    for (const CopyRun& run : image.clears) ClearRun(to.pixels + run.offset, run.bytes);
    if (!image.clears.empty()) FinishClears();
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
    image->stride = (layout.width * 4 + 63) / 64 * 64;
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
        DisplayFailNoImageMemory(width, height);
        return nullptr;
    }
    image->memory = static_cast<uint8_t*>(memory);
    wl_shm* shmOnQueue = static_cast<wl_shm*>(wl_proxy_create_wrapper(shm));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(shmOnQueue), image->queue);
    image->pool = wl_shm_create_pool(shmOnQueue, fd, static_cast<int32_t>(image->size));
    wl_proxy_wrapper_destroy(shmOnQueue);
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
    // New memory is black: only a short last group of each row, which the bitmap copy does not
    // mark, is taken as maybe lit from the start, and stays so.
    std::vector<uint64_t> marks(words, 0);
    if (layout.width % kWrittenColumns != 0) {
        const int last = layout.width / kWrittenColumns;
        for (int y = 0; y < layout.height; ++y) {
            marks[size_t(y) * size_t(image->wordsPerRow) + size_t(last / 64)] |= uint64_t(1) << (last % 64);
        }
    }
    for (ShmBuffer& b : image->buffers) {
        b.behind.bits.assign(words, 0);
        b.mayBeLit = marks;
    }
    // A frame's runs: none made while animating.
    image->copies.reserve(static_cast<size_t>(layout.height) * 8);
    image->clears.reserve(static_cast<size_t>(layout.height) * 8);
    image->serial = NextImageSerial();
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

// The image is the buffer last drawn into while the compositor does not hold it; once it does,
// a free one brought up to date takes its place. Should the compositor hold all of them for
// long, drawing goes on in the image's own buffer rather than stop.
void BuffersImage(WaylandBuffers* image, DisplayImage& out) {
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
    ImageWrites& writes = image->writes;
    writes.wordsPerRow = image->wordsPerRow;
    writes.written = image->written.data();
    writes.behind = behind ? image->buffers[image->current].behind.bits.data() : nullptr;
    writes.behindSource = behind ? image->buffers[image->behindFrom].pixels : nullptr;
    writes.mayBeLit = image->buffers[image->current].mayBeLit.data();
    out.writes = &writes;
}

void PresentBuffers(WaylandBuffers* image, const DisplayRect* changed, int count, bool showable) {
    FinishCatchUp(*image);
    GatherWritten(*image);
    Add(image->unshown, changed, count);
    // Nothing may be attached before the compositor has configured the shown window.
    if (image->unshown.count == 0 || !showable) return;
    Show(*image, image->unshown);
    image->unshown.count = 0;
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
