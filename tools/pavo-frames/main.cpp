// pavo-frames - renders frames of the animation headlessly: BMP or PNG files, one animated GIF,
// or a hash of each frame.
//
//   pavo-frames --size WxH --frames A-B --out DIR [--format bmp|png]
//   pavo-frames --size WxH --frames A-B --gif FILE
//   pavo-frames --size WxH --frames A-B --hashes
//
// Composes frames 1 to B exactly as the program does (frame k is composed after k - 1 advances
// of the angles) and writes frames A to B as DIR/frame-NNNNNN.bmp (or .png), or as one animated
// GIF at the program's 50 frames per second, or prints a hash of each (to compare builds without
// storing frames). Exit status 0 on success; 2, with one line on stderr naming the problem, for
// bad arguments or anything that cannot be done; the usual status of SIGINT, SIGTERM or SIGHUP
// when one ends it, with no half-written file left behind (see output_file.h).
#include <cerrno>
#include <chrono>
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
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "geometry/hypercube.h"
#include "raster/raster.h"
#include "render/render_frame.h"
#include "tools/pavo-frames/bmp_file.h"
#include "tools/pavo-frames/gif_file.h"
#include "tools/pavo-frames/options.h"
#include "tools/pavo-frames/output_file.h"
#include "tools/pavo-frames/png_file.h"

// Builds without a library refuse its option while parsing; these stand in for its writer.
#ifndef PAVO_HAVE_PNG
bool WritePng(std::FILE*, const FrameBuffer&, std::string&) { return false; }
#endif
#ifndef PAVO_HAVE_GIF
bool GifStart(GifAnimation&, std::FILE*, int32_t, int32_t, std::string&) { return false; }
bool GifAddFrame(GifAnimation&, const FrameBuffer&, int, std::string&) { return false; }
bool GifFinish(GifAnimation&, std::string&) { return false; }
void GifAbandon(GifAnimation&) {}
#endif

namespace {

constexpr int kStatusOk = 0;
constexpr int kStatusFailure = 2;

int Fail(const std::string& message) {
    std::fprintf(stderr, "pavo-frames: %s\n", message.c_str());
    return kStatusFailure;
}

// Frame numbers have six digits, or as many as the export's last frame has, so that the names
// of one export sort in frame order.
std::string FramePath(const std::string& dir, int64_t frame, int64_t lastFrame, bool png) {
    const int digits = lastFrame >= 1000000 ? static_cast<int>(std::to_string(lastFrame).size()) : 6;
    char name[48];
    std::snprintf(name, sizeof name, "frame-%0*" PRId64 ".%s", digits, frame, png ? "png" : "bmp");
    return (std::filesystem::path(dir) / name).string();
}

// What the export made, so that a failed one can take it away again.
struct Export {
    std::vector<std::filesystem::path> createdFolders;  // deepest first
    OutputFile output;                                  // the file being written, if any
};

// Takes away what a failed export made: the file being written, and the folders it created if
// nothing else is in them (finished frames stay, and keep their folder).
void CleanUp(Export& run) {
    AbandonOutput(run.output);
    for (const std::filesystem::path& folder : run.createdFolders) {
        std::error_code code;
        std::filesystem::remove(folder, code);  // fails, harmlessly, unless empty
    }
    run.createdFolders.clear();
}

// Creates the folder if needed and proves a file can be made in it, before any work is done.
bool PrepareOutDir(const std::string& dir, Export& run, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code code;
    fs::path folder = fs::path(dir).lexically_normal();
    if (folder.filename().empty() && folder.has_parent_path()) folder = folder.parent_path();
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        const fs::file_status status = fs::symlink_status(p, code);
        if (status.type() != fs::file_type::not_found) break;
        run.createdFolders.push_back(p);
        if (p == p.parent_path() || !p.has_parent_path()) break;
    }
    fs::create_directories(dir, code);
    const bool isFolder = !code && fs::is_directory(dir, code);
    if (!isFolder) {
        error = "cannot create folder '" + dir + "'" + (code ? ": " + code.message() : "");
        return false;
    }
    return ProveFolderWritable(dir, error);
}

// The program shows a frame every 20 ms; GIF delays count hundredths of a second.
constexpr int kGifFrameCentiseconds = 2;

// A line on stderr saying how far a long export has come: only on a terminal, only once the
// export has taken a second, and at most ten times a second.
class Progress {
public:
    explicit Progress(int64_t total) : total_(total), shown_(isatty(fileno(stderr)) != 0) {}

    void Update(int64_t frame) {
        if (!shown_) return;
        const Clock::time_point now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        std::fprintf(stderr, "\rpavo-frames: frame %" PRId64 " of %" PRId64, frame, total_);
        printed_ = true;
    }

    void Done() {
        if (printed_) std::fprintf(stderr, "\rpavo-frames: frame %" PRId64 " of %" PRId64 "\n", total_, total_);
        printed_ = false;
    }

    // Ends the progress line, so that a message after it starts a line of its own.
    void Break() {
        if (printed_) std::fputc('\n', stderr);
        printed_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    int64_t total_;
    bool shown_;
    bool printed_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_ = start_;
};

uint64_t HashFrame(const FrameBuffer& buffer) {
    uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a, 64-bit
    const int64_t bytes = FrameByteCount(buffer.width, buffer.height);
    for (int64_t i = 0; i < bytes; ++i) {
        hash = (hash ^ buffer.pixels[i]) * 0x100000001b3u;
    }
    return hash;
}

std::string StandardOutputError() {
    return std::string("cannot write to standard output: ") + std::strerror(errno != 0 ? errno : EIO);
}

// Everything standard output was given must have reached it: the final flush and close can
// fail too (a full disk, a closed pipe).
bool CloseStandardOutput(std::string& error) {
    errno = 0;
    if (std::fclose(stdout) == 0) return true;
    error = StandardOutputError();
    return false;
}

// One frame as a file of its own in the output folder.
bool WriteFrameFile(Export& run, const Options& options, int64_t frame, std::string& error) {
    const std::string path = FramePath(options.outDir, frame, options.lastFrame, options.png);
    if (!OpenOutput(run.output, path, false, error)) return false;
    errno = 0;
    bool written = options.png ? WritePng(run.output.file, frameBuffer, error) : WriteBmp(run.output.file, frameBuffer);
    if (!written) {
        error = options.png ? "cannot write '" + path + "': " + error : WriteError(run.output);
        AbandonOutput(run.output);
        return false;
    }
    return CommitOutput(run.output, error);
}

int RunExport(const Options& options, Export& run) {
    std::string error;
    const int64_t byteCount = FrameByteCount(options.width, options.height);
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[static_cast<size_t>(byteCount)]());
    if (!pixels) {
        return Fail("not enough memory for a " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                    " frame buffer (" + std::to_string(byteCount) + " bytes)");
    }
    if (!options.outDir.empty() && !PrepareOutDir(options.outDir, run, error)) {
        CleanUp(run);
        return Fail(error);
    }

    screenSize = ScreenSize{options.width, options.height};
    frameBuffer =
        FrameBuffer{options.width, options.height, static_cast<int32_t>(FrameRowLength(options.width)), pixels.get()};
    InitHypercube(options.width);

    GifAnimation gif;
    const bool toGif = !options.gifPath.empty();
    if (toGif) {
        if (!OpenOutput(run.output, options.gifPath, true, error)) return Fail(error);
        if (!GifStart(gif, run.output.file, options.width, options.height, error)) {
            CleanUp(run);
            return Fail("cannot write '" + options.gifPath + "': " + error);
        }
    }
    Progress progress(options.lastFrame);
    const auto failDuringExport = [&](const std::string& message) {
        if (toGif) GifAbandon(gif);
        CleanUp(run);
        progress.Break();
        return Fail(message);
    };
    for (int64_t frame = 1; frame <= options.lastFrame; ++frame) {
        RenderFrame();
        if (frame >= options.firstFrame) {
            if (options.hashes) {
                errno = 0;
                if (std::printf("frame-%06" PRId64 " %016" PRIx64 "\n", frame, HashFrame(frameBuffer)) < 0 ||
                    std::fflush(stdout) != 0) {
                    return failDuringExport(StandardOutputError());
                }
            } else if (toGif) {
                if (!GifAddFrame(gif, frameBuffer, kGifFrameCentiseconds, error)) {
                    return failDuringExport("cannot write '" + options.gifPath + "': " + error);
                }
            } else if (!WriteFrameFile(run, options, frame, error)) {
                return failDuringExport(error);
            }
        }
        AdvanceAngles();
        progress.Update(frame);
    }
    if (toGif) {
        if (!GifFinish(gif, error)) return failDuringExport("cannot write '" + options.gifPath + "': " + error);
        if (!CommitOutput(run.output, error)) return failDuringExport(error);
    }
    progress.Done();
    if ((options.hashes || run.output.isStandardOutput) && !CloseStandardOutput(error)) return Fail(error);
    return kStatusOk;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseArguments(argc, argv, options, error)) return Fail(error);
    if (options.help || options.version) {
        errno = 0;
        if (std::fputs(options.help ? kUsage : "pavo-frames " PAVO_VERSION "\n", stdout) < 0) {
            return Fail(StandardOutputError());
        }
        return CloseStandardOutput(error) ? kStatusOk : Fail(error);
    }
    InstallCleanupOnSignals();
    Export run;
    // Every failure the export expects is reported where it happens; this is for the ones it
    // cannot foresee, so that none ends the tool with an uncaught exception.
    try {
        return RunExport(options, run);
    } catch (const std::bad_alloc&) {
        CleanUp(run);
        return Fail("not enough memory for a " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                    " export");
    } catch (const std::exception& failure) {
        CleanUp(run);
        return Fail(failure.what());
    }
}
