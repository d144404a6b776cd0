// bmp_file.h - writes the frame buffer as a standard uncompressed 24-bit BMP file.
//
// The file is a 14-byte file header, a 40-byte info header with a positive (bottom-up) height,
// then the pixel block byte for byte: the frame buffer already has the BMP row layout.
//
// Error convention: returns false and leaves no file at `path` when anything fails; the file is
// written under a temporary name beside it and renamed into place only when complete.
#pragma once

#include <string>

#include "raster/raster.h"

bool WriteBmpFile(const std::string& path, const FrameBuffer& buffer);
