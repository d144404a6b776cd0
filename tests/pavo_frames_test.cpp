// The export tool end to end: files it writes and the ways it refuses to run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef PAVO_HAVE_PNG
#include <png.h>
#endif
#ifdef PAVO_HAVE_GIF
#include <gif_lib.h>
#endif

#include "geometry/hypercube.h"
#include "render/render_frame.h"
#include "tests/support/test_support.h"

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

// The buffer's pixel (x, y), y counted from the top of the screen, as red, green, blue.
std::array<uint8_t, 3> ScreenPixel(const std::vector<uint8_t>& buffer, int32_t rowLength,
                                   int32_t height, int32_t x, int32_t y) {
    const uint8_t* p = &buffer[static_cast<size_t>((height - 1 - y) * rowLength + 3 * x)];
    return {p[2], p[1], p[0]};
}

#ifdef PAVO_HAVE_PNG
TEST_F(PavoFrames, PngFilesDecodeToTheFramePixels) {
    ASSERT_EQ(RunTool("--size 97x61 --frames 5 --format png --out " + dir.string()).status, 0);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "frame-000005.png").c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
    ASSERT_EQ(image.width, 97u);
    ASSERT_EQ(image.height, 61u);

    RunFixture run(97, 61);
    for (int frame = 1; frame < 5; ++frame) {  // every frame, as its smear joins it to the last
        RenderFrame();
        AdvanceAngles();
    }
    RenderFrame();
    for (int32_t y = 0; y < 61; ++y) {
        for (int32_t x = 0; x < 97; ++x) {
            const auto expected = ScreenPixel(run.pixels, frameBuffer.rowLength, 61, x, y);
            const uint8_t* got = &decoded[static_cast<size_t>((y * 97 + x) * 3)];
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), got)) << x << "," << y;
        }
    }
}
#endif

#ifdef PAVO_HAVE_GIF
TEST_F(PavoFrames, GifHoldsEveryChosenFrameExactlyAt50FramesPerSecond) {
    fs::create_directories(dir);
    const fs::path file = dir / "a.gif";
    ASSERT_EQ(RunTool("--size 120x90 --frames 3-12 --gif " + file.string()).status, 0);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 120);
    EXPECT_EQ(gif->SHeight, 90);
    ASSERT_EQ(gif->ImageCount, 10);

    RunFixture run(120, 90);
    for (int frame = 1; frame <= 12; ++frame) {
        RenderFrame();
        if (frame >= 3) {
            const SavedImage& image = gif->SavedImages[frame - 3];
            GraphicsControlBlock control = {};
            ASSERT_EQ(DGifSavedExtensionToGCB(gif, frame - 3, &control), GIF_OK);
            EXPECT_EQ(control.DelayTime, 2) << "50 frames per second";
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            ASSERT_NE(map, nullptr);
            for (int32_t y = 0; y < 90; ++y) {
                for (int32_t x = 0; x < 120; ++x) {
                    const GifColorType c = map->Colors[image.RasterBits[y * 120 + x]];
                    const auto expected = ScreenPixel(run.pixels, frameBuffer.rowLength, 90, x, y);
                    ASSERT_EQ((std::array<uint8_t, 3>{c.Red, c.Green, c.Blue}), expected)
                        << "frame " << frame << " pixel " << x << "," << y;
                }
            }
        }
        AdvanceAngles();
    }
    DGifCloseFile(gif, &error);
}
#endif

// An export that takes over a second reports progress only on a terminal: here stderr is a file.
TEST_F(PavoFrames, LongExportsShowProgressOnlyOnATerminal) {
    const ToolResult result = RunTool("--size 1920x1080 --frames 25000 --out " + dir.string());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_TRUE(fs::exists(dir / "frame-025000.bmp"));

    // On a terminal (script(1) gives the tool one) the same export shows where it has got to.
    const fs::path transcript = dir / "terminal.txt";
    const std::string command = "script -q -e -c '" + std::string(PAVO_FRAMES_PATH) +
                                " --size 1920x1080 --frames 25000 --out " + dir.string() + "' " +
                                transcript.string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(ReadFile(transcript).find("pavo-frames: frame 25000 of 25000"), std::string::npos)
        << ReadFile(transcript);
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
        {"--size 10x10 --frames 1 --format tiff" + out, "--format"},
        {"--size 10x10 --frames 1 --hashes" + out, "one of"},
        {"--size 10x10 --frames 1 --format png --hashes", "--format"},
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
