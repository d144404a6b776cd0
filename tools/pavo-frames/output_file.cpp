// output_file.cpp - see output_file.h.
#include "tools/pavo-frames/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <random>

#ifdef _WIN32
#include <io.h>
#define unlink _unlink
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The temporary file the signal handler removes: a fixed buffer, since a handler may not
// allocate, and a flag set only while the name in it is complete.
char partialName[4096] = {};
volatile std::sig_atomic_t havePartial = 0;

extern "C" void RemovePartialAndEnd(int signal) {
    if (havePartial) unlink(partialName);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void NotePartial(const std::string& name) {
    havePartial = 0;
    if (name.size() >= sizeof partialName) return;  // cannot be noted; it is removed on failure only
    std::memcpy(partialName, name.c_str(), name.size() + 1);
    havePartial = 1;
}

void ForgetPartial() { havePartial = 0; }

enum class Kind { kNew, kRegular, kDirect, kFolder };

constexpr int kMaxLinkHops = 40;  // as the kernel allows before ELOOP

// Follows `name` through symbolic links to what it names, and says what that is.
bool Resolve(const std::string& name, std::string& target, Kind& kind, std::string& error) {
    fs::path path = name;
    for (int hops = 0;; ++hops) {
        std::error_code code;
        const fs::file_status status = fs::symlink_status(path, code);
        if (status.type() == fs::file_type::not_found) {
            kind = Kind::kNew;  // a missing folder on the way shows when the file is created
            break;
        }
        if (code) {
            error = "cannot write '" + name + "': " + code.message();
            return false;
        }
        if (status.type() != fs::file_type::symlink) {
            kind = status.type() == fs::file_type::regular     ? Kind::kRegular
                   : status.type() == fs::file_type::directory ? Kind::kFolder
                                                               : Kind::kDirect;
            break;
        }
        if (hops == kMaxLinkHops) {
            error = "cannot write '" + name + "': " + std::strerror(ELOOP);
            return false;
        }
        const fs::path next = fs::read_symlink(path, code);
        if (code) {
            error = "cannot write '" + name + "': " + code.message();
            return false;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    target = path.string();
    return true;
}

// A new temporary file in `folder`: a name of a fixed, short length (so any name that can be
// written has room for it), created only if nothing, not even a link, has that name. Two
// exports to one name each write a file of their own.
std::FILE* CreateTemporary(const fs::path& folder, std::string& temporary) {
    static std::mt19937_64 numbers(std::random_device{}() ^
                                   static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
#ifdef _WIN32
    constexpr int kFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
    constexpr int kMode = _S_IREAD | _S_IWRITE;
#else
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    constexpr int kMode = 0666;  // less the umask, as any file the user makes
#endif
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = ".pavo-frames-";
        for (int i = 0; i < 8; ++i) name += kLetters[numbers() % (sizeof kLetters - 1)];
        temporary = (folder / name).string();
        NotePartial(temporary);
        const int fd = open(temporary.c_str(), kFlags, kMode);
        if (fd >= 0) {
            std::FILE* file = fdopen(fd, "wb");
            if (file != nullptr) return file;
            const int error = errno;
            close(fd);
            unlink(temporary.c_str());
            errno = error;
            break;
        }
        if (errno != EEXIST) break;  // only a name taken meanwhile is worth another try
    }
    ForgetPartial();
    temporary.clear();
    return nullptr;
}

}  // namespace

void InstallCleanupOnSignals() {
    std::signal(SIGINT, RemovePartialAndEnd);
    std::signal(SIGTERM, RemovePartialAndEnd);
#ifdef SIGHUP
    std::signal(SIGHUP, RemovePartialAndEnd);
#endif
}

bool OpenOutput(OutputFile& output, const std::string& name, bool allowStandardOutput, std::string& error) {
    output = OutputFile{};
    output.name = name;
    if (allowStandardOutput && name == "-") {
        output.file = stdout;
        output.isStandardOutput = true;
        return true;
    }
    Kind kind = Kind::kNew;
    if (!Resolve(name, output.target, kind, error)) return false;
    if (kind == Kind::kFolder) {
        error = "cannot write '" + name + "': it is a folder";
        return false;
    }
    if (kind == Kind::kDirect) {
        output.file = std::fopen(output.target.c_str(), "wb");
    } else {
        output.file = CreateTemporary(fs::path(output.target).parent_path(), output.temporary);
    }
    if (output.file == nullptr) {
        error = "cannot create '" + name + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ProveFolderWritable(const std::string& folder, std::string& error) {
    std::string probe;
    std::FILE* file = CreateTemporary(folder, probe);
    if (file == nullptr) {
        error = "cannot write in folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    std::fclose(file);
    unlink(probe.c_str());
    ForgetPartial();
    return true;
}

bool CommitOutput(OutputFile& output, std::string& error) {
    if (output.file == nullptr) return false;
    if (output.isStandardOutput) {
        output.file = nullptr;
        if (std::fflush(stdout) == 0) return true;
        error = std::string("cannot write to standard output: ") + std::strerror(errno);
        return false;
    }
    const bool closed = std::fclose(output.file) == 0;
    const int closeError = errno;
    output.file = nullptr;
    if (!closed) {
        error = "cannot write '" + output.name + "': " + std::strerror(closeError);
        AbandonOutput(output);
        return false;
    }
    if (output.temporary.empty()) return true;
    // std::filesystem::rename replaces an existing file on every system (std::rename does not
    // on Windows), so a second export over the same files works.
    std::error_code code;
    fs::rename(output.temporary, output.target, code);
    if (code) {
        error = "cannot write '" + output.name + "': " + code.message();
        AbandonOutput(output);
        return false;
    }
    ForgetPartial();
    output.temporary.clear();
    return true;
}

void AbandonOutput(OutputFile& output) {
    if (output.file != nullptr && !output.isStandardOutput) std::fclose(output.file);
    output.file = nullptr;
    if (!output.temporary.empty()) std::remove(output.temporary.c_str());
    ForgetPartial();
    output.temporary.clear();
}

std::string WriteError(const OutputFile& output) {
    const std::string reason = errno != 0 ? std::strerror(errno) : "write failed";
    return output.isStandardOutput ? "cannot write to standard output: " + reason
                                   : "cannot write '" + output.name + "': " + reason;
}
