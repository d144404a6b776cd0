// gif_file.h - writes frames as one looping animated GIF, through giflib.
//
// Each frame gets its own exact palette: a frame of the animation has at most three colours
// (black, the figure's and the mark's), so nothing is dithered or approximated.
//
// Error convention: the calls return false on failure, with `error` saying why; GifFinish (or
// GifAbandon) must end every animation that GifStart began. Nothing is left at `path` unless
// GifFinish succeeds: the file is written under a temporary name and renamed into place.
#pragma once

#include <string>

#include "raster/raster.h"

#include <cstdio>

struct GifFileType;

struct GifAnimation {
    GifFileType* gif = nullptr;
    std::FILE* file = nullptr;  // ours, so the file gets the usual permissions
    std::string path;
    std::string temporary;
    int32_t width = 0;
    int32_t height = 0;
};

bool GifStart(GifAnimation& animation, const std::string& path, int32_t width, int32_t height,
              std::string& error);

// Appends the frame, shown for `delayCentiseconds` hundredths of a second.
bool GifAddFrame(GifAnimation& animation, const FrameBuffer& buffer, int delayCentiseconds,
                 std::string& error);

bool GifFinish(GifAnimation& animation, std::string& error);

// Ends an animation after a failure and removes what was written.
void GifAbandon(GifAnimation& animation);
