// pavo-frames - renders frames of the animation headlessly and writes them as BMP files.
//
//   pavo-frames --size WxH --frames A-B --out DIR
//   pavo-frames --size WxH --frames A-B --hashes
//
// Composes frames 1 to B exactly as the program does (frame k is composed after k - 1 advances
// of the angles) and writes frames A to B as DIR/frame-NNNNNN.bmp, or prints a hash of each
// (to compare builds without storing frames). Exit status 0 on success; 2, with one line on
// stderr naming the problem, for bad arguments or anything that cannot be done.
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "geometry/hypercube.h"
#include "raster/raster.h"
#include "render/render_frame.h"
#include "tools/pavo-frames/bmp_file.h"

namespace {

constexpr int kStatusOk = 0;
constexpr int kStatusFailure = 2;

const char kUsage[] =
    "usage: pavo-frames --size WxH --frames A-B --out DIR\n"
    "       pavo-frames --size WxH --frames A-B --hashes\n"
    "\n"
    "Renders frames of the pavo animation without a window and writes frames A to B as\n"
    "DIR/frame-NNNNNN.bmp (uncompressed 24-bit BMP, pixels exactly the frame buffer).\n"
    "\n"
    "  --size WxH     screen size in pixels, e.g. 1920x1080\n"
    "  --frames A-B   frames to write, counted from 1 (the first frame after start);\n"
    "                 --frames N writes frame N alone. Frames before A are composed, not written.\n"
    "  --out DIR      output folder, created if missing\n"
    "  --hashes       instead of writing files, print one line per frame: its number and the\n"
    "                 64-bit FNV-1a hash of its pixel bytes, in hex\n"
    "  --help         print this text\n"
    "\n"
    "Exit status: 0 on success, 2 on bad arguments or failure (one line on stderr says why).\n";

struct Options {
    int32_t width = 0;
    int32_t height = 0;
    int64_t firstFrame = 0;
    int64_t lastFrame = 0;
    std::string outDir;
    bool hashes = false;
    bool help = false;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "pavo-frames: %s\n", message.c_str());
    return kStatusFailure;
}

// Parses a whole decimal number of at most 18 digits (so it cannot overflow); false otherwise.
bool ParseCount(const std::string& text, int64_t& value) {
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9') return false;
        value = value * 10 + (digit - '0');
    }
    return true;
}

bool ParseSize(const std::string& text, Options& options, std::string& error) {
    const size_t cross = text.find('x');
    int64_t width = 0;
    int64_t height = 0;
    if (cross == std::string::npos || !ParseCount(text.substr(0, cross), width) ||
        !ParseCount(text.substr(cross + 1), height) || width < 1 || height < 1) {
        error = "--size wants two positive whole numbers as WxH, got '" + text + "'";
        return false;
    }
    if (!FrameSizeSupported(width, height)) {
        error = "--size " + text + " is too large: a frame buffer must stay under 2 GiB";
        return false;
    }
    options.width = static_cast<int32_t>(width);
    options.height = static_cast<int32_t>(height);
    return true;
}

bool ParseFrames(const std::string& text, Options& options, std::string& error) {
    const size_t dash = text.find('-');
    const std::string first = text.substr(0, dash);
    const std::string last = dash == std::string::npos ? first : text.substr(dash + 1);
    if (!ParseCount(first, options.firstFrame) || !ParseCount(last, options.lastFrame) ||
        options.firstFrame < 1 || options.lastFrame < 1 ||
        options.lastFrame > INT32_MAX) {
        error = "--frames wants A-B or N with whole frame numbers from 1, got '" + text + "'";
        return false;
    }
    if (options.firstFrame > options.lastFrame) {
        error = "--frames " + text + ": the first frame comes after the last";
        return false;
    }
    return true;
}

bool ParseArguments(int argc, char** argv, Options& options, std::string& error) {
    bool haveSize = false, haveFrames = false, haveOut = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            return true;
        }
        if (option == "--hashes") {
            options.hashes = true;
            continue;
        }
        if (option != "--size" && option != "--frames" && option != "--out") {
            error = "unknown option '" + option + "' (see --help)";
            return false;
        }
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--size") {
            if (!ParseSize(value, options, error)) return false;
            haveSize = true;
        } else if (option == "--frames") {
            if (!ParseFrames(value, options, error)) return false;
            haveFrames = true;
        } else {
            if (value.empty()) {
                error = "--out needs a folder name";
                return false;
            }
            options.outDir = value;
            haveOut = true;
        }
    }
    if (haveOut && options.hashes) {
        error = "--out and --hashes do not go together: frames are written or hashed";
        return false;
    }
    if (!haveSize || !haveFrames || (!haveOut && !options.hashes)) {
        error = std::string("missing ") + (!haveSize ? "--size" : !haveFrames ? "--frames" : "--out") +
                " (see --help)";
        return false;
    }
    return true;
}

std::string FramePath(const std::string& dir, int64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06" PRId64 ".bmp", frame);
    return (std::filesystem::path(dir) / name).string();
}

// Creates the folder if needed and proves a file can be made in it, before any work is done.
bool PrepareOutDir(const std::string& dir, std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(dir, code);
    if (!std::filesystem::is_directory(dir)) {
        error = "cannot create folder '" + dir + "'" + (code ? ": " + code.message() : "");
        return false;
    }
    const std::string probe = (std::filesystem::path(dir) / ".pavo-frames-probe").string();
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write in folder '" + dir + "': " + std::strerror(errno);
        return false;
    }
    std::fclose(file);
    std::remove(probe.c_str());
    return true;
}

uint64_t HashFrame(const FrameBuffer& buffer) {
    uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a, 64-bit
    const int64_t bytes = FrameByteCount(buffer.width, buffer.height);
    for (int64_t i = 0; i < bytes; ++i) {
        hash = (hash ^ buffer.pixels[i]) * 0x100000001b3u;
    }
    return hash;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseArguments(argc, argv, options, error)) return Fail(error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return kStatusOk;
    }
    if (!options.hashes && !PrepareOutDir(options.outDir, error)) return Fail(error);

    const int64_t byteCount = FrameByteCount(options.width, options.height);
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[static_cast<size_t>(byteCount)]());
    if (!pixels) {
        return Fail("cannot allocate a " + std::to_string(options.width) + "x" +
                    std::to_string(options.height) + " frame buffer (" +
                    std::to_string(byteCount) + " bytes)");
    }

    screenSize = ScreenSize{options.width, options.height};
    frameBuffer = FrameBuffer{options.width, options.height,
                              static_cast<int32_t>(FrameRowLength(options.width)), pixels.get()};
    InitHypercube(options.width);
    for (int64_t frame = 1; frame <= options.lastFrame; ++frame) {
        RenderFrame();
        if (frame >= options.firstFrame && options.hashes) {
            std::printf("frame-%06" PRId64 " %016" PRIx64 "\n", frame, HashFrame(frameBuffer));
        } else if (frame >= options.firstFrame) {
            const std::string path = FramePath(options.outDir, frame);
            if (!WriteBmpFile(path, frameBuffer)) {
                return Fail("cannot write '" + path + "': " + std::strerror(errno));
            }
        }
        AdvanceAngles();
    }
    return kStatusOk;
}
