// gif_file.cpp - see gif_file.h.
#include "tools/pavo-frames/gif_file.h"

#include <gif_lib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

std::string GifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "unknown GIF error";
}

// The frame's colours in order of first appearance, and each pixel's index into them, rows
// top-down. False when the frame has more than 256 colours.
bool Palettize(const FrameBuffer& buffer, std::vector<GifColorType>& colors,
               std::vector<GifPixelType>& indices) {
    colors.clear();
    indices.resize(static_cast<size_t>(buffer.width) * static_cast<size_t>(buffer.height));
    size_t at = 0;
    for (int32_t line = 0; line < buffer.height; ++line) {
        const uint8_t* in = buffer.pixels + static_cast<ptrdiff_t>(buffer.height - 1 - line) * buffer.rowLength;
        for (int32_t x = 0; x < buffer.width; ++x, in += 3) {
            size_t index = 0;
            while (index < colors.size() && !(colors[index].Blue == in[0] &&
                                              colors[index].Green == in[1] && colors[index].Red == in[2])) {
                ++index;
            }
            if (index == colors.size()) {
                if (colors.size() == 256) return false;
                colors.push_back(GifColorType{in[2], in[1], in[0]});
            }
            indices[at++] = static_cast<GifPixelType>(index);
        }
    }
    return true;
}

int WriteToFile(GifFileType* gif, const GifByteType* bytes, int count) {
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), static_cast<std::FILE*>(gif->UserData)));
}

// Closes giflib's side and then the file; true when both went well.
bool CloseBoth(GifAnimation& animation, int& code) {
    bool closed = true;
    if (animation.gif != nullptr) closed = EGifCloseFile(animation.gif, &code) != GIF_ERROR;
    animation.gif = nullptr;
    if (animation.file != nullptr) closed = std::fclose(animation.file) == 0 && closed;
    animation.file = nullptr;
    return closed;
}

}  // namespace

bool GifStart(GifAnimation& animation, const std::string& path, int32_t width, int32_t height,
              std::string& error) {
    animation = GifAnimation{};
    animation.path = path;
    animation.temporary = path + ".partial";
    animation.width = width;
    animation.height = height;
    int code = 0;
    animation.file = std::fopen(animation.temporary.c_str(), "wb");
    if (animation.file != nullptr) animation.gif = EGifOpen(animation.file, WriteToFile, &code);
    if (animation.gif == nullptr) {
        error = "cannot create '" + path + "'" + (animation.file ? ": " + GifError(code) : "");
        GifAbandon(animation);
        return false;
    }
    EGifSetGifVersion(animation.gif, true);
    // Loop for ever: the NETSCAPE2.0 application extension with a repeat count of 0.
    static const GifByteType kLoop[3] = {1, 0, 0};
    if (EGifPutScreenDesc(animation.gif, width, height, 8, 0, nullptr) == GIF_ERROR ||
        EGifPutExtensionLeader(animation.gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(animation.gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(animation.gif, 3, kLoop) == GIF_ERROR ||
        EGifPutExtensionTrailer(animation.gif) == GIF_ERROR) {
        error = "cannot write '" + path + "': " + GifError(animation.gif->Error);
        GifAbandon(animation);
        return false;
    }
    return true;
}

bool GifAddFrame(GifAnimation& animation, const FrameBuffer& buffer, int delayCentiseconds,
                 std::string& error) {
    std::vector<GifColorType> colors;
    std::vector<GifPixelType> indices;
    if (!Palettize(buffer, colors, indices)) {
        error = "a frame has more than 256 colours";
        return false;
    }
    int mapSize = 2;  // a power of two, as GIF colour tables are
    while (mapSize < static_cast<int>(colors.size())) mapSize *= 2;
    colors.resize(static_cast<size_t>(mapSize), GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(mapSize, colors.data());

    GraphicsControlBlock control = {};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delayCentiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    bool ok = map != nullptr &&
              EGifPutExtension(animation.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_ERROR &&
              EGifPutImageDesc(animation.gif, 0, 0, animation.width, animation.height, false, map) != GIF_ERROR;
    for (int32_t line = 0; ok && line < animation.height; ++line) {
        ok = EGifPutLine(animation.gif, indices.data() + static_cast<size_t>(line) * static_cast<size_t>(animation.width),
                         animation.width) != GIF_ERROR;
    }
    GifFreeMapObject(map);
    if (!ok) error = "cannot write '" + animation.path + "': " + GifError(animation.gif->Error);
    return ok;
}

bool GifFinish(GifAnimation& animation, std::string& error) {
    int code = 0;
    const bool closed = CloseBoth(animation, code);
    std::error_code renameError;
    if (closed) std::filesystem::rename(animation.temporary, animation.path, renameError);
    if (closed && !renameError) return true;
    error = "cannot write '" + animation.path + "': " + (closed ? renameError.message() : GifError(code));
    std::remove(animation.temporary.c_str());
    return false;
}

void GifAbandon(GifAnimation& animation) {
    int code = 0;
    CloseBoth(animation, code);
    std::remove(animation.temporary.c_str());
}
