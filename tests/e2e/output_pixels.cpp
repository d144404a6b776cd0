// output_pixels - a test's screenshot of one output at its own device pixels, as PPM on
// standard output.
//
//   output_pixels [N]    the Nth output the compositor lists, from 0 (the first by default)
//
// grim draws each output over its points at a scale of its choosing, which resamples an output
// whose size in points is not whole: a test that checks such an output pixel for pixel reads it
// through wlroots' screencopy protocol instead, one shared-memory copy of the output's own
// buffer. Exits 0 with the picture written, 1 (one line on stderr) when the compositor offers no
// screencopy or the copy fails.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace {

constexpr uint32_t kYInvert = 1;  // zwlr_screencopy_frame_v1's flag: rows come bottom-up

struct Copy {
    wl_shm* shm = nullptr;
    wl_output* output = nullptr;
    zwlr_screencopy_manager_v1* manager = nullptr;
    int wanted = 0;  // which output, in the order they are listed
    int seen = 0;
    uint32_t format = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool offered = false;  // the buffer event came
    uint32_t flags = 0;
    bool done = false;
    bool failed = false;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    Copy& copy = *static_cast<Copy*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        copy.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && copy.seen++ == copy.wanted) {
        copy.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
        copy.manager = static_cast<zwlr_screencopy_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
    }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {.global = OnGlobal, .global_remove = OnGlobalRemove};

void OnBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
              uint32_t stride) {
    Copy& copy = *static_cast<Copy*>(data);
    copy.format = format;
    copy.width = static_cast<int>(width);
    copy.height = static_cast<int>(height);
    copy.stride = static_cast<int>(stride);
    copy.offered = true;
}

void OnFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) { static_cast<Copy*>(data)->flags = flags; }

void OnReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    static_cast<Copy*>(data)->done = true;
}

void OnFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<Copy*>(data)->failed = true; }

const zwlr_screencopy_frame_v1_listener kFrameListener = {
    .buffer = OnBuffer, .flags = OnFlags, .ready = OnReady, .failed = OnFailed};

int Fail(const char* why) {
    std::fprintf(stderr, "output_pixels: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return Fail("cannot connect to the compositor");
    Copy copy;
    if (argc > 1) copy.wanted = std::atoi(argv[1]);
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &copy);
    wl_display_roundtrip(display);
    if (copy.manager == nullptr || copy.shm == nullptr || copy.output == nullptr) {
        return Fail("the compositor offers no screencopy of an output");
    }
    zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output(copy.manager, 0, copy.output);
    zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, &copy);
    while (!copy.offered && !copy.failed && wl_display_dispatch(display) >= 0) {
    }
    // Little-endian XRGB8888 or ARGB8888: blue, green, red, then a byte left alone.
    if (copy.failed || (copy.format != WL_SHM_FORMAT_XRGB8888 && copy.format != WL_SHM_FORMAT_ARGB8888)) {
        return Fail("the compositor offers no copy in a format this reads");
    }
    const size_t bytes = size_t(copy.stride) * size_t(copy.height);
    const int fd = memfd_create("output_pixels", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return Fail("no memory for the copy");
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return Fail("no memory for the copy");
    wl_shm_pool* pool = wl_shm_create_pool(copy.shm, fd, static_cast<int32_t>(bytes));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, copy.width, copy.height, copy.stride, copy.format);
    zwlr_screencopy_frame_v1_copy(frame, buffer);
    while (!copy.done && !copy.failed && wl_display_dispatch(display) >= 0) {
    }
    if (!copy.done) return Fail("the copy failed");

    std::string ppm = "P6\n" + std::to_string(copy.width) + " " + std::to_string(copy.height) + "\n255\n";
    for (int y = 0; y < copy.height; ++y) {
        const int row = (copy.flags & kYInvert) != 0 ? copy.height - 1 - y : y;
        const auto* in = static_cast<const uint8_t*>(pixels) + size_t(row) * size_t(copy.stride);
        for (int x = 0; x < copy.width; ++x) {
            ppm += static_cast<char>(in[4 * x + 2]);
            ppm += static_cast<char>(in[4 * x + 1]);
            ppm += static_cast<char>(in[4 * x]);
        }
    }
    const bool written = std::fwrite(ppm.data(), 1, ppm.size(), stdout) == ppm.size() && std::fflush(stdout) == 0;
    wl_buffer_destroy(buffer);
    wl_shm_pool_destroy(pool);
    munmap(pixels, bytes);
    close(fd);
    zwlr_screencopy_frame_v1_destroy(frame);
    zwlr_screencopy_manager_v1_destroy(copy.manager);
    wl_output_destroy(copy.output);
    wl_shm_destroy(copy.shm);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return written ? 0 : Fail("cannot write the picture");
}
