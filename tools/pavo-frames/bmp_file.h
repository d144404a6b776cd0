// bmp_file.h - writes the frame buffer as a standard uncompressed 24-bit BMP file.
//
// The file is a 14-byte file header, a 40-byte info header with a positive (bottom-up) height,
// then the pixel block byte for byte: the frame buffer already has the BMP row layout.
//
// Error convention: returns false when a write fails, with errno saying why. Where the bytes go,
// and what is left after a failure, is the caller's (see output_file.h).
#pragma once

#include <cstdio>

#include "raster/raster.h"

bool WriteBmp(std::FILE* file, const FrameBuffer& buffer);
