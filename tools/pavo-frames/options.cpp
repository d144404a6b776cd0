// options.cpp - see options.h.
#include "tools/pavo-frames/options.h"

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pavo-frames/gif_file.h"

// The help offers only what this build can write.
#ifdef PAVO_HAVE_PNG
#define PAVO_FORMAT_USAGE " [--format bmp|png]"
// Adjacent string literals join at compile time, so this text drops straight into kUsage. The
// backslashes keep the macro on one logical line.
#define PAVO_FORMAT_HELP                                                                         \
    "  --format FORMAT  with --out: bmp (the default; uncompressed 24-bit, pixels exactly the\n" \
    "                   frame buffer) or png (lossless, the same pixels)\n"
#else
// An empty literal and an empty macro both vanish in the concatenation, so kUsage needs no
// conditionals of its own.
#define PAVO_FORMAT_USAGE ""
#define PAVO_FORMAT_HELP
#endif
#ifdef PAVO_HAVE_GIF
#define PAVO_GIF_USAGE "       pavo-frames --size WxH --frames A-B --gif FILE\n"
#define PAVO_GIF_HELP                                                                           \
    "  --gif FILE       write the frames as one looping animated GIF at 50 frames per second\n" \
    "                   (at most 65535 pixels a side); FILE - is standard output\n"
#else
#define PAVO_GIF_USAGE
#define PAVO_GIF_HELP
#endif

// One constant built from literals and the macros above. A const at namespace scope would normally
// be private to its file; the extern declaration in options.h is what lets main.cpp link to it.
const char kUsage[] =
    "usage: pavo-frames --size WxH --frames A-B --out DIR" PAVO_FORMAT_USAGE "\n" PAVO_GIF_USAGE
    "       pavo-frames --size WxH --frames A-B --hashes\n"
    "\n"
    "Renders frames of the pavo animation without a window, exactly as the program shows them.\n"
    "\n"
    "  --size WxH       screen size in pixels, e.g. 1920x1080\n"
    "  --frames A-B     frames to write, from 1 (the first frame after start) to 2147483647;\n"
    "                   --frames N writes frame N alone. Frames before A are composed, not written.\n"
    "  --out DIR        write each frame as DIR/frame-NNNNNN.bmp (six digits, or as many as the\n"
    "                   last frame number has); the folder is created if missing\n" PAVO_FORMAT_HELP PAVO_GIF_HELP
    "  --hashes         print one line per frame: its number and the 64-bit FNV-1a hash of its\n"
    "                   pixel bytes, in hex (to compare builds without storing frames)\n"
    "  --help           print this text\n"
    "  --version        print the version of this build\n"
    "\n"
    "Exports that take more than a second show their progress on stderr when it is a terminal.\n"
    "\n"
    "Example: pavo-frames --size 1024x768 --frames 1-3 --out frames\n"
    "\n"
    "Exit status: 0 on success, 2 on bad arguments or failure (one line on stderr says why).\n";

namespace {

// Kept as 64-bit so that it compares with parsed values before anything is narrowed.
constexpr int64_t kMaxFrame = INT32_MAX;

// Parses a whole decimal number of at most 18 digits (so it cannot overflow); false otherwise.
bool ParseCount(const std::string& text, int64_t& value) {
    // Eighteen nines still fit in int64_t, whose maximum has 19 digits. Leading zeros count
    // towards the limit.
    if (text.empty() || text.size() > 18) return false;
    // From here `value` is overwritten even if a later character fails: "12a" leaves 12 behind and
    // returns false.
    value = 0;
    for (char digit : text) {
        // Signs and spaces are refused too, so a parsed value is never negative.
        if (digit < '0' || digit > '9') return false;
        // "407" goes 4, 40, 407.
        value = value * 10 + (digit - '0');
    }
    return true;
}

bool ParseSize(const std::string& text, Options& options, std::string& error) {
    // Splits at the first lowercase x. In "1x2x3" the second part is "2x3", which ParseCount
    // refuses.
    const size_t cross = text.find('x');
    int64_t width = 0;
    int64_t height = 0;
    // The npos test has to come first: npos + 1 wraps to 0, so "640" would otherwise parse as
    // 640x640.
    if (cross == std::string::npos || !ParseCount(text.substr(0, cross), width) ||
        !ParseCount(text.substr(cross + 1), height) || width < 1 || height < 1) {
        error = "--size wants two positive whole numbers as WxH, got '" + text + "'";
        return false;
    }
    // Must precede the casts below, which would silently cut a side that does not fit in 32 bits.
    if (!FrameSizeSupported(width, height)) {
        error = "--size " + text + " is too large: a frame buffer must stay under 2 GiB";
        return false;
    }
    options.width = static_cast<int32_t>(width);
    options.height = static_cast<int32_t>(height);
    return true;
}

bool ParseFrames(const std::string& text, Options& options, std::string& error) {
    // Without a dash, substr(0, npos) is the whole text, so "7" becomes frames 7 to 7. "-5" and
    // "5-" each leave one half empty, which ParseCount refuses.
    const size_t dash = text.find('-');
    const std::string first = text.substr(0, dash);
    const std::string last = dash == std::string::npos ? first : text.substr(dash + 1);
    // The numbers are parsed directly into `options`, so a refused range may already have changed
    // them.
    if (!ParseCount(first, options.firstFrame) || !ParseCount(last, options.lastFrame) || options.firstFrame < 1 ||
        options.lastFrame < 1 || options.firstFrame > kMaxFrame || options.lastFrame > kMaxFrame) {
        error = "--frames wants A-B or N with whole frame numbers from 1 to " + std::to_string(kMaxFrame) + ", got '" +
                text + "'";
        return false;
    }
    if (options.firstFrame > options.lastFrame) {
        error = "--frames " + text + ": the first frame comes after the last";
        return false;
    }
    return true;
}

}  // namespace

// Reads the arguments left to right, checking each value by itself, and leaves rules that involve
// several options until the loop is over, so their order does not matter. On false, `options` may
// be partly filled and should not be used.
bool ParseArguments(int argc, char** argv, Options& options, std::string& error) {
    std::vector<std::string> seen;
    bool haveSize = false, haveFrames = false, haveOut = false, haveFormat = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Returns before the checks after the loop, so --help works without --size or --frames. A
        // mistake further left is still reported first.
        if (option == "--help" || option == "-h") {
            options.help = true;
            return true;
        }
        if (option == "--version") {
            options.version = true;
            return true;
        }
        // Refusing unknown names here is what lets the final else below stand for --out alone.
        if (option != "--size" && option != "--frames" && option != "--out" && option != "--format" &&
            option != "--gif" && option != "--hashes") {
            error = "unknown option '" + option + "' (see --help)";
            return false;
        }
        // A second value would silently win over the first: say so instead.
        for (const std::string& earlier : seen) {
            if (earlier == option) {
                error = option + " is given twice";
                return false;
            }
        }
        seen.push_back(option);
        if (option == "--hashes") {
            options.hashes = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        // Takes the next argument whatever it looks like: "--out --hashes" names a folder called
        // "--hashes".
        const std::string value = argv[++i];
        if (option == "--size") {
            if (!ParseSize(value, options, error)) return false;
            haveSize = true;
        } else if (option == "--frames") {
            if (!ParseFrames(value, options, error)) return false;
            haveFrames = true;
        } else if (option == "--format") {
            if (value != "bmp" && value != "png") {
                error = "--format wants bmp or png, got '" + value + "'";
                return false;
            }
            options.png = value == "png";
            haveFormat = true;
#ifndef PAVO_HAVE_PNG
            if (options.png) {
                error = "--format png is not available: this build has no PNG library";
                return false;
            }
#endif
        } else if (option == "--gif") {
            // An empty gifPath means that no GIF was asked for, here and in RunExport, so an empty
            // name cannot be accepted.
            if (value.empty()) {
                error = "--gif needs a file name";
                return false;
            }
            options.gifPath = value;
#ifndef PAVO_HAVE_GIF
            error = "--gif is not available: this build has no GIF library";
            return false;
#endif
        } else {
            if (value.empty()) {
                error = "--out needs a folder name";
                return false;
            }
            options.outDir = value;
            haveOut = true;
        }
    }
    // "--out d --hashes" counts 2 and is refused; 0 is reported below as a missing option.
    const int outputs = int(haveOut) + int(!options.gifPath.empty()) + int(options.hashes);
    if (outputs > 1) {
        error = "choose one of --out, --gif and --hashes";
        return false;
    }
    // haveFormat is needed because "--format bmp" leaves `png` at its default, indistinguishable
    // from no --format.
    if (haveFormat && !haveOut) {
        error = "--format goes with --out";
        return false;
    }
    // Names just the first missing piece, in the order size, frames, output.
    if (!haveSize || !haveFrames || outputs == 0) {
        const char* missing = !haveSize ? "--size" : !haveFrames ? "--frames" : "one of --out, --gif and --hashes";
        error = std::string("missing ") + missing + " (see --help)";
        return false;
    }
    // Waits until the loop is done because --size may follow --gif.
    if (!options.gifPath.empty() && (options.width > kGifMaxSide || options.height > kGifMaxSide)) {
        error = "--gif cannot hold " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                ": a GIF image is at most " + std::to_string(kGifMaxSide) + " pixels wide and high";
        return false;
    }
    return true;
}
