// png_file.h - writes the frame buffer as a PNG file (8-bit RGB, lossless, rows top-down as the
// screen shows them), through libpng.
//
// Error convention: returns false when anything fails, with `error` saying why ("not enough
// memory ..." or the system's reason for a failed write). Where the bytes go, and what is left
// after a failure, is the caller's (see output_file.h).
#pragma once

#include <cstdio>
#include <string>

#include "raster/raster.h"

bool WritePng(std::FILE* file, const FrameBuffer& buffer, std::string& error);
