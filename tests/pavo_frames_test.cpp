// The export tool end to end: files it writes and the ways it refuses to run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/hypercube.h"
#include "render/render_frame.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

struct ToolResult {
    int status = -1;
    std::string errors;  // what it printed on stderr
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ToolResult RunTool(const std::string& arguments) {
    const fs::path errors = fs::temp_directory_path() / ("pavo-frames-stderr-" +
                            std::to_string(::getpid()));
    const std::string command = std::string(PAVO_FRAMES_PATH) + " " + arguments + " 2> " +
                                errors.string() + " > /dev/null";
    const int raw = std::system(command.c_str());
    ToolResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.errors = ReadFile(errors);
    fs::remove(errors);
    return result;
}

uint32_t U32At(const std::string& bytes, size_t offset) {
    return uint32_t(uint8_t(bytes[offset])) | uint32_t(uint8_t(bytes[offset + 1])) << 8 |
           uint32_t(uint8_t(bytes[offset + 2])) << 16 | uint32_t(uint8_t(bytes[offset + 3])) << 24;
}

class PavoFrames : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("pavo-frames-test-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(PavoFrames, WritesEachFrameAsABmpOfTheFrameBuffer) {
    const ToolResult result = RunTool("--size 97x61 --frames 2-4 --out " + dir.string());
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_FALSE(fs::exists(dir / "frame-000001.bmp"));

    RunFixture run(97, 61);
    for (int frame = 1; frame <= 4; ++frame) {
        RenderFrame();
        if (frame >= 2) {
            const std::string file = ReadFile(dir / ("frame-00000" + std::to_string(frame) + ".bmp"));
            ASSERT_EQ(file.size(), 54 + run.pixels.size()) << "frame " << frame;
            EXPECT_EQ(file.substr(0, 2), "BM");
            EXPECT_EQ(U32At(file, 2), file.size());
            EXPECT_EQ(U32At(file, 10), 54u);  // pixels follow the two headers
            EXPECT_EQ(U32At(file, 14), 40u);
            EXPECT_EQ(U32At(file, 18), 97u);
            EXPECT_EQ(U32At(file, 22), 61u);  // positive: bottom-up
            EXPECT_EQ(U32At(file, 26), 1u | 24u << 16);
            EXPECT_EQ(U32At(file, 30), 0u);
            EXPECT_EQ(U32At(file, 34), run.pixels.size());
            const std::vector<uint8_t> pixels(file.begin() + 54, file.end());
            EXPECT_TRUE(pixels == run.pixels) << "frame " << frame << " pixels differ";
        }
        AdvanceAngles();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 3);
}

TEST_F(PavoFrames, SingleFrameNumberAndHelp) {
    ASSERT_EQ(RunTool("--frames 7 --out " + dir.string() + " --size 16x9").status, 0);
    EXPECT_TRUE(fs::exists(dir / "frame-000007.bmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
    EXPECT_EQ(RunTool("--help").status, 0);
}

TEST_F(PavoFrames, RefusesBadArgumentsWithOneLineAndStatus2) {
    const std::string out = " --out " + dir.string();
    const struct { std::string arguments; std::string mentions; } cases[] = {
        {"--size 10x10 --frames 1" + out + " --colour red", "--colour"},
        {"--size 10x" " --frames 1" + out, "--size"},
        {"--size 0x10 --frames 1" + out, "--size"},
        {"--size -5x10 --frames 1" + out, "--size"},
        {"--size 10x10x3 --frames 1" + out, "--size"},
        {"--size 100000x100000 --frames 1" + out, "too large"},
        {"--size 10x10 --frames 5-3" + out, "--frames"},
        {"--size 10x10 --frames 0-3" + out, "--frames"},
        {"--size 10x10 --frames -2" + out, "--frames"},
        {"--size 10x10 --frames 1-x" + out, "--frames"},
        {"--size 10x10 --frames 1", "--out"},
        {"--size 10x10 --frames" + out, "--frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolResult result = RunTool(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.errors.find(c.mentions), std::string::npos) << result.errors;
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
        EXPECT_FALSE(fs::exists(dir));
    }
}

TEST_F(PavoFrames, UnwritableFolderFailsBeforeAnyWork) {
    fs::create_directories(dir);
    std::ofstream(dir / "plain-file") << "x";
    const ToolResult result =
        RunTool("--size 10x10 --frames 1-2 --out " + (dir / "plain-file" / "sub").string());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find("plain-file"), std::string::npos) << result.errors;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

}  // namespace
