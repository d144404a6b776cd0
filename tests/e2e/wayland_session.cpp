// wayland_session.cpp - see wayland_session.h.
#include "tests/e2e/wayland_session.h"
#include "tests/support/pixels.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// StartCompositor gives the runtime folder to this id, and the setpriv words there spell the same
// number; the two must stay equal, or sway could not write its sockets into the folder.
constexpr uid_t kNobody = 65534;

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The one file in `dir` whose name starts with `prefix` and ends with `suffix`, or "".
std::string FindFile(const std::string& dir, const std::string& prefix, const std::string& suffix) {
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            // The length test comes first so that the subtraction for the suffix cannot wrap below
            // zero and the two parts cannot overlap: "sway-ipc." and ".sock" need 14 characters,
            // so "sway-ipc.sock" with 13 does not match.
            if (name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                found = dir + "/" + name;
            }
        }
        closedir(d);
    }
    return found;
}

// The number after `"key": ` in a line of jq's output, or `fallback`.
int Field(const std::string& text, const std::string& key, int fallback) {
    const size_t at = text.find("\"" + key + "\":");
    if (at == std::string::npos) return fallback;
    // The 3 covers two quotes and the colon: for key x the match is four characters long, 1 + 3.
    // atoi then skips blanks and stops at the comma or brace; a value that is not a number reads
    // as 0, not as the fallback.
    return std::atoi(text.c_str() + at + key.size() + 3);
}

// What jq's `filter` makes of swaymsg's answer to a question of `type` (get_tree, get_outputs).
std::string Ask(const Compositor& compositor, const std::string& type, const std::string& filter) {
    std::vector<std::string> env = CompositorEnv(compositor);
    // The filter travels in the environment because it holds quotes and backslashes of its own,
    // which the shell would interpret if they were pasted into the command. `type` is pasted in,
    // so it must be a plain word.
    env.push_back("PAVO_JQ_FILTER=" + filter);
    return RunForOutput({"sh", "-c", "swaymsg -r -t " + type + " | jq -c -r \"$PAVO_JQ_FILTER\""}, env);
}

}  // namespace

// Fields are filled in as start-up proceeds and are kept on failure, so the caller can still read
// the process's errors and must still call StopCompositor to remove the folder.
bool StartCompositor(Compositor& compositor, int width, int height, double scale, int outputs,
                     const std::string& extraConfig) {
    using namespace std::chrono_literals;
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array. The folder
    // it makes is open to its owner alone, which is why root has to hand it over below.
    char dirTemplate[] = "/tmp/pavo-wayland-XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) return false;
    compositor.runtimeDir = dirTemplate;
    compositor.width = width;
    compositor.height = height;
    compositor.scale = scale;
    const bool root = geteuid() == 0;
    if (root && chown(dirTemplate, kNobody, kNobody) != 0) return false;
    const std::string config = compositor.runtimeDir + "/config";
    {
        // The stream lives in its own block so that the file is flushed and closed before sway
        // starts and reads it.
        std::ofstream out(config);
        out << "xwayland disable\n"
            << "default_border none\n"
            << "output HEADLESS-1 mode " << width << "x" << height << " position 0 0 scale " << scale << "\n"
            << extraConfig;
        if (!out) return false;
    }
    std::vector<std::string> argv;
    // setpriv and env each replace themselves with the next program, so the pid Spawn returns ends
    // up being sway's own.
    if (root) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const std::vector<std::string> env = {"env",
                                          "-i",
                                          "PATH=/usr/bin:/bin",
                                          "HOME=" + compositor.runtimeDir,
                                          "XDG_RUNTIME_DIR=" + compositor.runtimeDir,
                                          "WLR_BACKENDS=headless",
                                          "WLR_RENDERER=pixman",
                                          "WLR_LIBINPUT_NO_DEVICES=1",
                                          "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs),
                                          "sway",
                                          "-c",
                                          config};
    argv.insert(argv.end(), env.begin(), env.end());
    compositor.process = Spawn(argv, {});
    if (compositor.process.pid <= 0) return false;
    // Ready when its output has the size asked for: until then the screenshots would differ.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        // -1 means still running; an exit with whatever status ends the wait at once instead of
        // using up the 20 seconds.
        if (WaitForExit(compositor.process, 0ms) != -1) return false;
        compositor.ipcSocket = FindFile(compositor.runtimeDir, "sway-ipc.", ".sock");
        const std::string socket = FindFile(compositor.runtimeDir, "wayland-", "");
        if (!compositor.ipcSocket.empty() && !socket.empty() && Exists(socket) &&
            socket.find(".lock") == std::string::npos) {
            compositor.socket = socket.substr(socket.rfind('/') + 1);
            // Ask reaches sway through the ipcSocket set just above, so that field has to be
            // filled in first. Only the first output is compared.
            const std::string mode = Ask(compositor, "get_outputs",
                                         ".[0] | \"\\(.current_mode.width)x\\(.current_mode.height)@\\(.scale)\"");
            std::ostringstream wanted;
            wanted << width << "x" << height << "@" << scale;
            // A prefix is enough because the answer may end in a newline or write the scale as 1.0
            // where the stream writes 1.
            if (mode.rfind(wanted.str(), 0) == 0) return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

void StopCompositor(Compositor& compositor) {
    // sway is stopped before its folder is deleted, so it cannot write there meanwhile.
    Stop(compositor.process);
    std::remove(compositor.process.errorsPath.c_str());
    if (!compositor.runtimeDir.empty()) {
        RunCommand({"rm", "-rf", compositor.runtimeDir}, {});
    }
    compositor = Compositor{};
}

std::vector<std::string> CompositorEnv(const Compositor& compositor) {
    return {"XDG_RUNTIME_DIR=" + compositor.runtimeDir, "WAYLAND_DISPLAY=" + compositor.socket,
            "SWAYSOCK=" + compositor.ipcSocket};
}

namespace {

// A PPM picture in the frame buffer's layout; empty when it is not one.
std::vector<uint8_t> FromPpm(const std::string& ppm) {
    // P6, width, height, 255, then rows top-down of red-green-blue.
    int width = 0, height = 0, maximum = 0, headerLength = 0;
    // %n is not counted among the three conversions. For "P6", "4 2" and "255" on lines of their
    // own, headerLength is 10 and the pixels start at 11.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &headerLength) != 3 || maximum != 255) {
        return {};
    }
    // Exactly one whitespace byte ends the header. It is skipped by count, since a blank in the
    // format would also swallow first pixels whose bytes happen to equal whitespace.
    const size_t start = static_cast<size_t>(headerLength) + 1;
    if (ppm.size() < start + size_t(width) * height * 3) return {};
    const size_t rowLength = DibRowLength(width);
    std::vector<uint8_t> shot(rowLength * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = reinterpret_cast<const uint8_t*>(ppm.data()) + start + size_t(y) * width * 3;
        // The rows are turned over: with height 3, input row 0 goes to row 2. Padding bytes keep
        // the zero they were created with.
        uint8_t* out = shot.data() + size_t(height - 1 - y) * rowLength;
        for (int x = 0; x < width; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return shot;
}

}  // namespace

std::vector<uint8_t> Screenshot(Compositor& compositor, const std::string& output) {
    std::vector<std::string> argv = {"grim", "-t", "ppm", "-"};
    // The option goes in right after the program name, because the final "-" is grim's file
    // argument, meaning stdout.
    if (!output.empty()) argv.insert(argv.begin() + 1, {"-o", output});
    return FromPpm(RunForOutput(argv, CompositorEnv(compositor)));
}

std::vector<uint8_t> OutputPixels(Compositor& compositor, int output) {
    return FromPpm(RunForOutput({OUTPUT_PIXELS_PATH, std::to_string(output)}, CompositorEnv(compositor)));
}

bool SendKeys(Compositor& compositor, const std::vector<std::string>& keys) {
    // A new virtual keyboard reaches the focused window only after the window has been told of
    // the keyboard and entered by it; the keys wait for that.
    std::vector<std::string> argv = {"wtype", "-s", "400", "-d", "5"};
    for (const std::string& key : keys) {
        argv.push_back("-k");
        argv.push_back(key);
    }
    return RunCommand(argv, CompositorEnv(compositor)) == 0;
}

bool FindView(Compositor& compositor, int pid, CompositorView& view) {
    // The filter walks every object of the tree; those without a pid yield null and drop out. It
    // turns inhibit_idle into 1 or 0 because Field reads only numbers.
    const std::string query = ".. | objects | select(.pid? == " + std::to_string(pid) +
                              ") | {x: .rect.x, y: .rect.y, width: .rect.width, height: .rect.height, "
                              "fullscreen: .fullscreen_mode, inhibits: (if .inhibit_idle then 1 else 0 end)}";
    const std::string found = Ask(compositor, "get_tree", query);
    // With no match `view` is left untouched, so a caller polling with a fresh CompositorView can
    // tell by its zero width that no window came.
    if (found.find("\"width\"") == std::string::npos) return false;
    view.x = Field(found, "x", 0);
    view.y = Field(found, "y", 0);
    view.width = Field(found, "width", 0);
    view.height = Field(found, "height", 0);
    view.fullscreen = Field(found, "fullscreen", 0) == 1;
    view.inhibitsIdle = Field(found, "inhibits", 1) == 1;
    return true;
}
