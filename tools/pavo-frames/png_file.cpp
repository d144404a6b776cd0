// png_file.cpp - see png_file.h.
#include "tools/pavo-frames/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <system_error>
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

bool Encode(PngJob& job, const FrameBuffer& buffer) {
    if (setjmp(png_jmpbuf(job.png))) return false;  // libpng reports errors by jumping here
    png_init_io(job.png, job.file);
    png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(buffer.width),
                 static_cast<png_uint_32>(buffer.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    job.row.resize(static_cast<size_t>(buffer.width) * 3);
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

bool WritePngFile(const std::string& path, const FrameBuffer& buffer) {
    const std::string temporary = path + ".partial";
    PngJob job;
    job.file = std::fopen(temporary.c_str(), "wb");
    if (job.file == nullptr) return false;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (job.png != nullptr) job.info = png_create_info_struct(job.png);
    bool written = job.info != nullptr && Encode(job, buffer);
    png_destroy_write_struct(&job.png, &job.info);
    written = (std::fclose(job.file) == 0) && written;
    std::error_code error;
    if (written) std::filesystem::rename(temporary, path, error);
    if (written && !error) return true;
    std::remove(temporary.c_str());
    return false;
}
