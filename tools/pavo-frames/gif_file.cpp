// gif_file.cpp - see gif_file.h.
#include "tools/pavo-frames/gif_file.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// giflib's code for a failure, as one reason: the system's for a failed write (giflib only
// says that it failed), plain words for memory.
std::string GifError(int code) {
    // The calls that report through here set errno to 0 before they use giflib, so a value other
    // than 0 comes from the failed write and not from something earlier.
    switch (code) {
        case E_GIF_ERR_WRITE_FAILED:
        case E_GIF_ERR_DISK_IS_FULL:
        case E_GIF_ERR_CLOSE_FAILED:
            return errno != 0 ? std::strerror(errno) : "write failed";
        case E_GIF_ERR_NOT_ENOUGH_MEM:
            return "not enough memory for the GIF encoder";
        default: {
            const char* text = GifErrorString(code);
            // GifErrorString gives null for a code it does not know, so the number is reported
            // instead.
            return text ? text : "GIF error " + std::to_string(code);
        }
    }
}

// The frame's colours in order of first appearance, and each pixel's index into them, rows
// top-down. False when the frame has more than 256 colours.
bool Palettize(const FrameBuffer& buffer, std::vector<GifColorType>& colors, std::vector<GifPixelType>& indices) {
    colors.clear();
    indices.resize(static_cast<size_t>(buffer.width) * static_cast<size_t>(buffer.height));
    size_t at = 0;
    for (int32_t line = 0; line < buffer.height; ++line) {
        const uint8_t* in = buffer.pixels + static_cast<ptrdiff_t>(buffer.height - 1 - line) * buffer.rowLength;
        for (int32_t x = 0; x < buffer.width; ++x, in += 3) {
            size_t index = 0;
            // Pixels lie in memory as blue, green, red. The linear search stays short because a
            // frame has few colours.
            while (index < colors.size() &&
                   !(colors[index].Blue == in[0] && colors[index].Green == in[1] && colors[index].Red == in[2])) {
                ++index;
            }
            if (index == colors.size()) {
                // Checked before adding, so exactly 256 colours pass and the highest index, 255,
                // still fits a one-byte pixel.
                if (colors.size() == 256) return false;
                colors.push_back(GifColorType{in[2], in[1], in[0]});
            }
            indices[at++] = static_cast<GifPixelType>(index);
        }
    }
    return true;
}

// giflib's output callback. UserData is the FILE given to EGifOpen, and a count shorter than asked
// for is how giflib learns that a write failed.
int WriteToFile(GifFileType* gif, const GifByteType* bytes, int count) {
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), static_cast<std::FILE*>(gif->UserData)));
}

// Ends giflib's side; true when it wrote the trailer. The file stays open.
bool CloseGif(GifAnimation& animation, int& code) {
    bool closed = true;
    if (animation.gif != nullptr) closed = EGifCloseFile(animation.gif, &code) != GIF_ERROR;
    // Cleared even when closing failed, because giflib has released the encoder by then. A
    // GifAbandon after a failed GifFinish therefore finds nothing left to do.
    animation.gif = nullptr;
    return closed;
}

}  // namespace

bool GifStart(GifAnimation& animation, std::FILE* file, int32_t width, int32_t height, std::string& error) {
    animation = GifAnimation{};
    animation.width = width;
    animation.height = height;
    if (width > kGifMaxSide || height > kGifMaxSide) {
        error = "a GIF image is at most 65535 pixels wide and high";
        return false;
    }
    int code = 0;
    errno = 0;
    animation.gif = EGifOpen(file, WriteToFile, &code);
    if (animation.gif == nullptr) {
        error = GifError(code);
        return false;
    }
    // Must come before the screen descriptor, which writes the version into the file's header;
    // extensions belong to GIF89a.
    EGifSetGifVersion(animation.gif, true);
    // Loop for ever: the NETSCAPE2.0 application extension with a repeat count of 0.
    static const GifByteType kLoop[3] = {1, 0, 0};
    // The steps follow the file's order, and the first failure skips the rest. There is no global
    // colour map because each frame brings its own; 11 is the length of "NETSCAPE2.0" without its
    // terminator.
    if (EGifPutScreenDesc(animation.gif, width, height, 8, 0, nullptr) == GIF_ERROR ||
        EGifPutExtensionLeader(animation.gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(animation.gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(animation.gif, 3, kLoop) == GIF_ERROR ||
        EGifPutExtensionTrailer(animation.gif) == GIF_ERROR) {
        // The code is read before GifAbandon, which frees the encoder that holds it.
        error = GifError(animation.gif->Error);
        GifAbandon(animation);
        return false;
    }
    return true;
}

// The buffer must have the size given to GifStart, since its indices are written out by the
// animation's width and height. A failure leaves the animation open for the caller to abandon.
bool GifAddFrame(GifAnimation& animation, const FrameBuffer& buffer, int delayCentiseconds, std::string& error) {
    std::vector<GifColorType> colors;
    std::vector<GifPixelType> indices;
    try {
        if (!Palettize(buffer, colors, indices)) {
            error = "a frame has more than 256 colours";
            return false;
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory for a " + std::to_string(buffer.width) + "x" + std::to_string(buffer.height) +
                " GIF frame";
        return false;
    }
    // Three colours give a table of 4, five give 8, and a single colour still gets 2. The black
    // entries added below are filler that no pixel refers to.
    int mapSize = 2;  // a power of two, as GIF colour tables are
    while (mapSize < static_cast<int>(colors.size())) mapSize *= 2;
    colors.resize(static_cast<size_t>(mapSize), GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(mapSize, colors.data());

    GraphicsControlBlock control = {};
    // Each frame covers the whole screen, so the one before can stay in place and be painted over.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delayCentiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    errno = 0;
    // The null map is caught first, and the control extension goes ahead of the image it applies
    // to.
    bool ok =
        map != nullptr &&
        EGifPutExtension(animation.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_ERROR &&
        EGifPutImageDesc(animation.gif, 0, 0, animation.width, animation.height, false, map) != GIF_ERROR;
    for (int32_t line = 0; ok && line < animation.height; ++line) {
        ok = EGifPutLine(animation.gif,
                         indices.data() + static_cast<size_t>(line) * static_cast<size_t>(animation.width),
                         animation.width) != GIF_ERROR;
    }
    GifFreeMapObject(map);
    // A null map is an allocation failure outside the encoder, so gif->Error would not describe
    // it.
    if (!ok) error = map == nullptr ? "not enough memory for a GIF colour map" : GifError(animation.gif->Error);
    return ok;
}

bool GifFinish(GifAnimation& animation, std::string& error) {
    int code = 0;
    errno = 0;
    if (CloseGif(animation, code)) return true;
    error = GifError(code);
    return false;
}

void GifAbandon(GifAnimation& animation) {
    int code = 0;
    // The result is dropped because the failure that led here is the one to report; closing still
    // frees the encoder.
    CloseGif(animation, code);
}
