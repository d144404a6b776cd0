// bmp_file.cpp - see bmp_file.h.
#include "tools/pavo-frames/bmp_file.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

void PutU16(uint8_t*& out, uint32_t value) {
    *out++ = static_cast<uint8_t>(value);
    *out++ = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t*& out, uint32_t value) {
    PutU16(out, value & 0xFFFFu);
    PutU16(out, value >> 16);
}

}  // namespace

bool WriteBmp(std::FILE* file, const FrameBuffer& buffer) {
    const uint32_t imageSize = static_cast<uint32_t>(buffer.rowLength) * static_cast<uint32_t>(buffer.height);
    uint8_t header[kFileHeaderSize + kInfoHeaderSize] = {};
    uint8_t* out = header;
    *out++ = 'B';
    *out++ = 'M';
    PutU32(out, kFileHeaderSize + kInfoHeaderSize + imageSize);  // file size
    PutU32(out, 0);                                              // two reserved words
    PutU32(out, kFileHeaderSize + kInfoHeaderSize);              // offset of the pixels
    PutU32(out, kInfoHeaderSize);
    PutU32(out, static_cast<uint32_t>(buffer.width));
    PutU32(out, static_cast<uint32_t>(buffer.height));  // positive: rows bottom-up
    PutU16(out, 1);                                     // planes
    PutU16(out, 24);                                    // bits per pixel
    PutU32(out, 0);                                     // BI_RGB, uncompressed
    PutU32(out, imageSize);
    // Resolution and palette fields stay zero, as in the header the program hands the display.

    return std::fwrite(header, 1, sizeof header, file) == sizeof header &&
           std::fwrite(buffer.pixels, 1, imageSize, file) == imageSize;
}
