// frames_fixture.h - running the export tool in the tests: its status and what it printed, a
// script around it, and a folder of each test's own.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

struct ToolResult {
    int status = -1;
    std::string errors;  // what it printed on stderr
};

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline ToolResult RunTool(const std::string& arguments) {
    const fs::path errors = fs::temp_directory_path() / ("pavo-frames-stderr-" + std::to_string(::getpid()));
    const std::string command =
        std::string(PAVO_FRAMES_PATH) + " " + arguments + " 2> " + errors.string() + " > /dev/null";
    const int raw = std::system(command.c_str());
    ToolResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.errors = ReadFile(errors);
    fs::remove(errors);
    return result;
}

// Runs `script` with bash (PAVO_FRAMES standing for the tool), stdout and stderr as the script
// sends them: for the tests that need pipes, limits or special files around the tool.
struct ShellResult {
    int raw = -1;        // as waitpid gives it
    std::string errors;  // the script's stderr
    int Status() const { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }
    int Lines() const { return LineCount(errors); }
};

inline ShellResult RunShell(const fs::path& work, const std::string& script) {
    const fs::path file = work.string() + ".sh";
    const fs::path errors = work.string() + ".stderr";
    std::ofstream(file) << "PAVO_FRAMES='" << PAVO_FRAMES_PATH << "'\n" << script << "\n";
    ShellResult result;
    result.raw = std::system(("bash " + file.string() + " 2> " + errors.string()).c_str());
    result.errors = ReadFile(errors);
    fs::remove(file);
    fs::remove(errors);
    return result;
}

inline bool StartsLikeAGif(const fs::path& path) { return ReadFile(path).substr(0, 6) == "GIF89a"; }

inline bool AnyPartialIn(const fs::path& folder) {
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code)) {
        if (entry.path().filename().string().rfind(".pavo-frames-", 0) == 0) return true;
    }
    return false;
}

inline uint32_t U32At(const std::string& bytes, size_t offset) {
    return uint32_t(uint8_t(bytes[offset])) | uint32_t(uint8_t(bytes[offset + 1])) << 8 |
           uint32_t(uint8_t(bytes[offset + 2])) << 16 | uint32_t(uint8_t(bytes[offset + 3])) << 24;
}

class PavoFrames : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pavo-frames-test-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};
