// png_file.cpp - see png_file.h.
#include "tools/pavo-frames/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Everything libpng touches between setjmp and longjmp lives here, outside the function's
// automatic variables, so an error jump leaves it in a known state.
struct PngJob {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_byte> row;
};

// libpng's own handlers print; the caller says what went wrong, in one line.
extern "C" void JumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
extern "C" void IgnoreWarning(png_structp, png_const_charp) {}

bool Encode(PngJob& job, const FrameBuffer& buffer) {
    if (setjmp(png_jmpbuf(job.png))) return false;  // libpng reports errors by jumping here
    png_init_io(job.png, job.file);
    png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(buffer.width), static_cast<png_uint_32>(buffer.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    for (int32_t line = 0; line < buffer.height; ++line) {
        // The buffer is bottom-up and blue-green-red; PNG is top-down and red-green-blue.
        const uint8_t* in = buffer.pixels + static_cast<ptrdiff_t>(buffer.height - 1 - line) * buffer.rowLength;
        for (int32_t x = 0; x < buffer.width; ++x) {
            job.row[3 * size_t(x)] = in[3 * x + 2];
            job.row[3 * size_t(x) + 1] = in[3 * x + 1];
            job.row[3 * size_t(x) + 2] = in[3 * x];
        }
        png_write_row(job.png, job.row.data());
    }
    png_write_end(job.png, nullptr);
    return true;
}

}  // namespace

bool WritePng(std::FILE* file, const FrameBuffer& buffer, std::string& error) {
    PngJob job;
    job.file = file;
    bool written = false;
    errno = 0;
    try {
        job.row.resize(static_cast<size_t>(buffer.width) * 3);
        job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
        if (job.png != nullptr) job.info = png_create_info_struct(job.png);
        written = job.info != nullptr && Encode(job, buffer);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
    }
    const int reason = errno;
    const bool created = job.info != nullptr;
    png_destroy_write_struct(&job.png, &job.info);
    if (!written) {
        error = reason == ENOMEM || !created
                    ? "not enough memory for a " + std::to_string(buffer.width) + "-pixel PNG row"
                    : std::string(reason != 0 ? std::strerror(reason) : "write failed");
    }
    return written;
}
