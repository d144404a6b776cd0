// The export tool end to end: files it writes and the ways it refuses to run.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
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
#include "tests/support/pixels.h"

#include "tests/frames_fixture.h"

namespace {

// The tool must write the frame buffer unchanged behind 54 bytes of headers, so the expected
// frames come from running the renderer in this process. The width is one that needs row padding:
// 97 pixels take 291 bytes, padded to 292, so 61 rows make 17812 bytes of pixels and a file of
// 17866.
TEST_F(PavoFrames, WritesEachFrameAsABmpOfTheFrameBuffer) {
    const ToolResult result = RunTool("--size 97x61 --frames 2-4 --out " + dir.string());
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_FALSE(fs::exists(dir / "frame-000001.bmp"));

    RunFixture run(97, 61);
    // Frame 1 is drawn although no file is wanted for it. Each frame builds on what the one before
    // left behind, so frame 2 matches only after frame 1 has been drawn and the angles have
    // advanced.
    for (int frame = 1; frame <= 4; ++frame) {
        RenderFrame();
        if (frame >= 2) {
            // File names carry the frame number in six digits. This prefix holds five zeros, so it
            // fits single-digit frames only.
            const std::string file = ReadFile(dir / ("frame-00000" + std::to_string(frame) + ".bmp"));
            ASSERT_EQ(file.size(), 54 + run.pixels.size()) << "frame " << frame;
            EXPECT_EQ(file.substr(0, 2), "BM");
            EXPECT_EQ(U32At(file, 2), file.size());
            EXPECT_EQ(U32At(file, 10), 54u);  // pixels follow the two headers
            EXPECT_EQ(U32At(file, 14), 40u);
            EXPECT_EQ(U32At(file, 18), 97u);
            EXPECT_EQ(U32At(file, 22), 61u);  // positive: bottom-up
            // Two 16-bit fields read as one little-endian number: 1 plane in the low half, 24 bits
            // per pixel in the high half.
            EXPECT_EQ(U32At(file, 26), 1u | 24u << 16);
            EXPECT_EQ(U32At(file, 30), 0u);
            EXPECT_EQ(U32At(file, 34), run.pixels.size());
            const std::vector<uint8_t> pixels(file.begin() + 54, file.end());
            EXPECT_TRUE(pixels == run.pixels) << "frame " << frame << " pixels differ";
        }
        AdvanceAngles();
    }
    // Frames 2 to 4 give three files. A fourth entry would be a frame outside the range or a
    // leftover.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 3);
}

// The buffer's pixel (x, y), y counted from the top of the screen, as red, green, blue.
std::array<uint8_t, 3> ScreenPixel(const std::vector<uint8_t>& buffer, int32_t rowLength, int32_t height, int32_t x,
                                   int32_t y) {
    // Rows are stored from the bottom up and each pixel blue first. With 61 rows of 292 bytes,
    // screen pixel (0, 0) starts at byte 60 * 292 = 17520 and its red is p[2]. The row length must
    // include the padding, or every row but the bottom one is read from the wrong place.
    const uint8_t* p = &buffer[static_cast<size_t>((height - 1 - y) * rowLength + 3 * x)];
    return {p[2], p[1], p[0]};
}

#ifdef PAVO_HAVE_PNG
TEST_F(PavoFrames, PngFilesDecodeToTheFramePixels) {
    ASSERT_EQ(RunTool("--size 97x61 --frames 5 --format png --out " + dir.string()).status, 0);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "frame-000005.png").c_str()));
    // The format has to be set between the two libpng calls. The first reads the header and fills
    // in width and height, the second converts to the format chosen here. PNG_IMAGE_SIZE depends
    // on all three, here 97 * 61 * 3 = 17751 bytes, so the vector is sized after this line.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows packed without padding. That is why the comparison below
    // steps 97 * 3 bytes a row in the decoded image, but frameBuffer.rowLength in the renderer's
    // buffer.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
    ASSERT_EQ(image.width, 97u);
    ASSERT_EQ(image.height, 61u);

    RunFixture run(97, 61);
    for (int frame = 1; frame < 5; ++frame) {  // every frame, as its smear joins it to the last
        RenderFrame();
        AdvanceAngles();
    }
    // The loop has drawn frames 1 to 4 and advanced after each, so this draws frame 5, the one in
    // the file.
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
// A GIF stores palette indices, so each index is looked up and the colour compared with the
// renderer's. Dithering or rounding to a near colour would fail on the first pixel it changed.
TEST_F(PavoFrames, GifHoldsEveryChosenFrameExactlyAt50FramesPerSecond) {
    fs::create_directories(dir);
    const fs::path file = dir / "a.gif";
    ASSERT_EQ(RunTool("--size 120x90 --frames 3-12 --gif " + file.string()).status, 0);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    // Opening reads only the start of the file. ImageCount and SavedImages are complete only after
    // this call has read all images.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 120);
    EXPECT_EQ(gif->SHeight, 90);
    ASSERT_EQ(gif->ImageCount, 10);

    RunFixture run(120, 90);
    for (int frame = 1; frame <= 12; ++frame) {
        RenderFrame();
        if (frame >= 3) {
            // The export starts at frame 3, so frame 3 is image 0 and frame 12 is image 9.
            const SavedImage& image = gif->SavedImages[frame - 3];
            GraphicsControlBlock control = {};
            ASSERT_EQ(DGifSavedExtensionToGCB(gif, frame - 3, &control), GIF_OK);
            // GIF delays count hundredths of a second: 2 means 20 ms a frame.
            EXPECT_EQ(control.DelayTime, 2) << "50 frames per second";
            // An image's own colour map takes precedence over the one shared by the whole file.
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            ASSERT_NE(map, nullptr);
            for (int32_t y = 0; y < 90; ++y) {
                for (int32_t x = 0; x < 120; ++x) {
                    // The fixed row width of 120 expects every image to cover the full screen, not
                    // just the part that changed.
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

// An export that takes over a second reports progress, and only on a terminal. However fast the
// machine draws, this export takes longer: its own output holds it up, 20,000 lines of hashes
// into a pipe that is read only after 1.5 s (a pipe holds 64 KiB).
TEST_F(PavoFrames, LongExportsShowProgressOnlyOnATerminal) {
    // A pipeline's exit status is that of its last command, here wc. The count of 20000 is
    // therefore what shows that the export ran to its end. The text must stay free of single
    // quotes, as both commands below wrap it in them.
    const std::string slowExport =
        std::string(PAVO_FRAMES_PATH) + " --size 16x9 --frames 1-20000 --hashes | (sleep 1.5; wc -l)";
    const fs::path lines = dir / "lines.txt", errors = dir / "errors.txt";
    // The shell opens the redirected files in this folder before the tool starts, so the folder
    // must exist by then.
    fs::create_directories(dir);
    ASSERT_EQ(std::system(("sh -c '" + slowExport + "' > " + lines.string() + " 2> " + errors.string()).c_str()), 0);
    EXPECT_EQ(ReadFile(lines), "20000\n");
    EXPECT_EQ(ReadFile(errors), "") << "stderr is a file here: no progress";

    // On a terminal (script(1) gives the tool one) the same export shows where it has got to.
    const fs::path transcript = dir / "terminal.txt";
    // With -e script passes on the exit status of the command, and with -q it adds no messages of
    // its own. What the terminal showed lands in the transcript, so script's own output can be
    // dropped.
    const std::string command = "script -q -e -c '" + slowExport + "' " + transcript.string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(ReadFile(transcript).find("pavo-frames: frame 20000 of 20000"), std::string::npos)
        << ReadFile(transcript);
}

TEST_F(PavoFrames, SingleFrameNumberAndHelp) {
    ASSERT_EQ(RunTool("--frames 7 --out " + dir.string() + " --size 16x9").status, 0);
    EXPECT_TRUE(fs::exists(dir / "frame-000007.bmp"));
    // Asking for frame 7 must not leave files for frames 1 to 6.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
    EXPECT_EQ(RunTool("--help").status, 0);
    // --version alone on standard output, whatever else is given.
    const fs::path version = dir.string() + ".version";
    // The command line names no frames and no output, which an export would need, so status 0
    // shows that --version is answered first. Standard output goes to a file beside the folder and
    // is compared whole.
    const ShellResult result = RunShell(dir, "$PAVO_FRAMES --version --size 1x1 > " + version.string());
    EXPECT_EQ(result.Status(), 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(ReadFile(version), "pavo-frames " PAVO_VERSION "\n");
    fs::remove(version);
}

TEST_F(PavoFrames, RefusesBadArgumentsWithOneLineAndStatus2) {
    const std::string out = " --out " + dir.string();
    // Each case pairs a command line with text its message must contain, so a refusal for another
    // reason does not pass. The two GIF cases sit just where only the GIF limit applies: 70000x1
    // needs rows of 210000 bytes, which the frame buffer allows, but GIF stores each side in 16
    // bits. 2147483648 is one more than a 32-bit signed integer holds.
    const struct {
        std::string arguments;
        std::string mentions;
    } cases[] = {
        {"--size 10x10 --frames 1" + out + " --colour red", "--colour"},
        {"--size 10x"
         " --frames 1" +
             out,
         "--size"},
        {"--size 0x10 --frames 1" + out, "--size"},
        {"--size -5x10 --frames 1" + out, "--size"},
        {"--size 10x10x3 --frames 1" + out, "--size"},
        {"--size 100000x100000 --frames 1" + out, "too large"},
        {"--size 10x10 --frames 5-3" + out, "--frames"},
        {"--size 10x10 --frames 0-3" + out, "--frames"},
        {"--size 10x10 --frames -2" + out, "--frames"},
        {"--size 10x10 --frames 1-x" + out, "--frames"},
        {"--size 10x10 --frames 1", "missing one of --out, --gif and --hashes"},
        {"--size 10x10 --frames" + out, "--frames"},
        {"--size 10x10 --frames 1 --format tiff" + out, "--format"},
        {"--size 10x10 --frames 1 --hashes" + out, "one of"},
        {"--size 10x10 --frames 1 --format png --hashes", "--format"},
        {"--size 10x10 --frames 1-2147483648" + out, "2147483647"},
        {"--size 10x10 --size 20x20 --frames 1" + out, "--size is given twice"},
        {"--size 10x10 --frames 1 --hashes --hashes", "--hashes is given twice"},
        {"--size 70000x1 --frames 1 --gif " + dir.string() + ".gif", "65535"},
        {"--size 1x65536 --frames 1 --gif " + dir.string() + ".gif", "65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolResult result = RunTool(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.errors.find(c.mentions), std::string::npos) << result.errors;
        EXPECT_EQ(LineCount(result.errors), 1) << result.errors;
        // Arguments must be checked before the output is touched: a refused run may not even
        // create the folder. This also keeps the cases independent, as none finds anything left by
        // another.
        EXPECT_FALSE(fs::exists(dir));
        EXPECT_FALSE(fs::exists(dir.string() + ".gif"));
    }
}

TEST_F(PavoFrames, UnwritableFolderFailsBeforeAnyWork) {
    fs::create_directories(dir);
    // A regular file in the middle of the path makes creating the folder fail for root too, whom
    // permission bits would not stop. The temporary stream closes at the end of this statement, so
    // the file is there when the tool runs.
    std::ofstream(dir / "plain-file") << "x";
    const ToolResult result = RunTool("--size 10x10 --frames 1-2 --out " + (dir / "plain-file" / "sub").string());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find("plain-file"), std::string::npos) << result.errors;
    // Only plain-file itself may be in the folder, so no frame was written elsewhere in it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

// Where the output name leads decides how it is written: nothing that is not a regular file is
// replaced, a link is followed, standard output is "-".
TEST_F(PavoFrames, GifTargetsKeepTheirKind) {
    fs::create_directories(dir);
    std::ofstream(dir / "real.gif") << "an older file";
    const std::string gif = " --size 40x30 --frames 1-3 --gif ";
    // The name given to the tool and the place where the bytes end up are separate fields because
    // they differ for links and the FIFO. Writing to "link" must fill real.gif while "link" stays
    // a link. The device swallows its input, so it has nothing to read back.
    const struct {
        const char* name;
        std::string setUp;
        std::string target;    // what the export names
        fs::file_type kind;    // what that name must still be afterwards
        std::string readBack;  // where the GIF's bytes must be found, if anywhere
        bool needsRoot;
    } cases[] = {
        {"new file", "", "new.gif", fs::file_type::regular, "new.gif", false},
        {"regular file", "", "real.gif", fs::file_type::regular, "real.gif", false},
        {"link", "ln -s real.gif link", "link", fs::file_type::symlink, "real.gif", false},
        {"dangling link", "ln -s made.gif dangling", "dangling", fs::file_type::symlink, "made.gif", false},
        {"fifo", "mkfifo fifo && (cat fifo > fifo.copy &)", "fifo", fs::file_type::fifo, "fifo.copy", false},
        {"device", "mknod null c 1 3", "null", fs::file_type::character, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) continue;  // only root may make a device node
        // The && chain turns a failed set-up step into a non-zero status. The FIFO's reader starts
        // in the background before the tool, because opening a FIFO for writing blocks until
        // someone reads. It runs in a subshell, so the final wait does not cover it.
        const ShellResult result =
            RunShell(dir / "run", "cd '" + dir.string() + "' && " + (c.setUp.empty() ? "" : c.setUp + " && ") +
                                      "$PAVO_FRAMES" + gif + c.target + " && wait");
        EXPECT_EQ(result.Status(), 0) << result.errors;
        // symlink_status looks at the name itself; status would follow a link and report the kind
        // of its target.
        EXPECT_EQ(fs::symlink_status(dir / c.target).type(), c.kind);
        // Polls for at most 100 * 20 ms = 2 s and stops as soon as the file begins like a GIF.
        // Cases with nothing to read back skip the loop.
        for (int i = 0; !c.readBack.empty() && i < 100 && !StartsLikeAGif(dir / c.readBack); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the FIFO's reader
        }
        if (!c.readBack.empty()) {
            EXPECT_TRUE(StartsLikeAGif(dir / c.readBack));
        }
        EXPECT_FALSE(AnyPartialIn(dir));
    }
    // Standard output, for a pipe into another tool.
    const ShellResult piped =
        RunShell(dir / "run", "$PAVO_FRAMES" + gif + "- | cat > '" + (dir / "piped.gif").string() + "'");
    EXPECT_EQ(piped.Status(), 0) << piped.errors;
    EXPECT_TRUE(StartsLikeAGif(dir / "piped.gif"));
    EXPECT_FALSE(fs::exists(dir / "-"));
}

}  // namespace
