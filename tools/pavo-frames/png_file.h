// png_file.h - writes the frame buffer as a PNG file (8-bit RGB, lossless, rows top-down as the
// screen shows them), through libpng.
//
// Error convention: returns false and leaves no file at `path` when anything fails; the file is
// written under a temporary name beside it and renamed into place only when complete.
#pragma once

#include <string>

#include "raster/raster.h"

bool WritePngFile(const std::string& path, const FrameBuffer& buffer);
