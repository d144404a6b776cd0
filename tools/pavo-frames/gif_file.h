// gif_file.h - writes frames as one looping animated GIF, through giflib.
//
// Each frame gets its own exact palette: a frame of the animation has at most three colours
// (black, the figure's and the mark's), so nothing is dithered or approximated.
//
// Error convention: the calls return false on failure, with `error` holding the reason (the
// system's for a failed write, "not enough memory ..." when memory runs out); GifFinish or
// GifAbandon must end every animation that GifStart began. The caller owns the file and what is
// left of it after a failure (see output_file.h).
#pragma once

#include <cstdio>
#include <string>

#include "raster/raster.h"

struct GifFileType;

// GIF stores sides in 16 bits.
constexpr int32_t kGifMaxSide = 65535;

struct GifAnimation {
    GifFileType* gif = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Begins an animation of width x height frames (each side at most kGifMaxSide) in `file`.
bool GifStart(GifAnimation& animation, std::FILE* file, int32_t width, int32_t height, std::string& error);

// Appends the frame, shown for `delayCentiseconds` hundredths of a second.
bool GifAddFrame(GifAnimation& animation, const FrameBuffer& buffer, int delayCentiseconds, std::string& error);

// Writes the end of the animation; the file is still open and the caller's to close.
bool GifFinish(GifAnimation& animation, std::string& error);

// Ends an animation after a failure.
void GifAbandon(GifAnimation& animation);
