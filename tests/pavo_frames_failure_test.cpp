// The export tool's failures end to end: its temporary files, paths it cannot write, signals,
// a closed standard output, and what a failed export leaves behind (nothing of its own).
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

// The temporary file is the export's own: a file or link that happens to have a name like it
// (the old fixed "NAME.partial") is neither written through nor consumed, two exports to one
// name each finish whole, and a name as long as the system allows still has room for it.
TEST_F(PavoFrames, TemporaryFilesAreTheExportsOwn) {
    const std::string longName = std::string(251, 'n') + ".gif";  // 255 bytes: NAME_MAX
    const struct {
        const char* name;
        std::string setUp;
        std::string run;
        std::vector<std::pair<std::string, std::string>> untouched;  // file, the text it keeps
        std::vector<std::string> gifs;                               // whole GIFs afterwards
    } cases[] = {
        {"a link named like the old temporary",
         "echo notes > notes.txt && ln -s notes.txt out.gif.partial",
         "$PAVO_FRAMES --size 40x30 --frames 1-2 --gif out.gif",
         {{"notes.txt", "notes\n"}},
         {"out.gif"}},
        {"a file named like the old temporary",
         "echo mine > out.gif.partial",
         "$PAVO_FRAMES --size 40x30 --frames 1-2 --gif out.gif",
         {{"out.gif.partial", "mine\n"}},
         {"out.gif"}},
        {"a frame's old temporary a link",
         "echo notes > notes.txt && mkdir f && ln -s ../notes.txt f/frame-000001.bmp.partial",
         "$PAVO_FRAMES --size 40x30 --frames 1 --out f",
         {{"notes.txt", "notes\n"}},
         {}},
        {"two exports to one name at once",
         "",
         "$PAVO_FRAMES --size 500x400 --frames 1-300 --gif same.gif & "
         "$PAVO_FRAMES --size 400x300 --frames 1-200 --gif same.gif && wait $!",
         {},
         {"same.gif"}},
        {"the longest name", "", "$PAVO_FRAMES --size 40x30 --frames 1-2 --gif " + longName, {}, {longName}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const ShellResult result = RunShell(dir / "run", "cd '" + dir.string() + "' || exit 1\n" +
                                                             (c.setUp.empty() ? "" : c.setUp + " || exit 1\n") + c.run);
        EXPECT_EQ(result.Status(), 0) << result.errors;
        for (const auto& [file, text] : c.untouched) EXPECT_EQ(ReadFile(dir / file), text) << file;
        for (const std::string& gif : c.gifs) {
            EXPECT_EQ(fs::symlink_status(dir / gif).type(), fs::file_type::regular) << gif;
            const std::string bytes = ReadFile(dir / gif);
            EXPECT_TRUE(bytes.substr(0, 6) == "GIF89a" && bytes.back() == ';') << gif << " is not a whole GIF";
        }
        EXPECT_FALSE(AnyPartialIn(dir));
        EXPECT_FALSE(AnyPartialIn(dir / "f"));
    }
}

// Every failure of a file-system call on the user's path is one line with the reason and status
// 2, never an exception escaping the tool.
TEST_F(PavoFrames, PathsThatCannotBeWrittenGiveOneLineWithTheReason) {
    fs::create_directories(dir / "locked");
    fs::create_symlink("loop", dir / "loop");
    const std::string longName(300, 'a');
    const std::string d = dir.string();
    const struct {
        std::string arguments;
        std::string reason;
    } cases[] = {
        {"--out " + d + "/loop", "Too many levels of symbolic links"},
        {"--out " + d + "/loop/sub", "Too many levels of symbolic links"},
        {"--out " + d + "/" + longName, "File name too long"},
        {"--gif " + d + "/loop", "Too many levels of symbolic links"},
        {"--gif " + d + "/missing/f.gif", "No such file or directory"},
        {"--gif " + d + "/locked", "folder"},
        {"--gif " + d + "/" + longName + ".gif", "File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ShellResult result = RunShell(dir / "run", "$PAVO_FRAMES --size 8x8 --frames 1 " + c.arguments);
        EXPECT_EQ(result.Status(), 2) << result.errors;
        EXPECT_EQ(result.Lines(), 1) << result.errors;
        EXPECT_NE(result.errors.find(c.reason), std::string::npos) << result.errors;
    }
    // A folder without search permission; root passes every permission check, so the tool runs
    // as nobody then.
    fs::permissions(dir / "locked",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir, fs::perms::all);
    const std::string asUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const ShellResult locked =
        RunShell(dir / "run", asUser + "$PAVO_FRAMES --size 8x8 --frames 1 --out " + d + "/locked/sub");
    EXPECT_EQ(locked.Status(), 2) << locked.errors;
    EXPECT_EQ(locked.Lines(), 1) << locked.errors;
    EXPECT_NE(locked.errors.find("Permission denied"), std::string::npos) << locked.errors;
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

// An interrupted export removes the file it was writing (finished frames stay) and ends with the
// signal's own status.
TEST_F(PavoFrames, InterruptedExportsLeaveNoPartialFile) {
    const struct {
        const char* output;
        std::vector<std::string> arguments;
    } forms[] = {
        {"bmp", {"--size", "3000x3000", "--frames", "1-100000", "--out", ""}},
        {"png", {"--size", "1500x1500", "--frames", "1-100000", "--format", "png", "--out", ""}},
        {"gif", {"--size", "2000x2000", "--frames", "1-100000", "--gif", ""}},
    };
    for (const auto& form : forms) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(testing::Message() << form.output << " signal " << signal);
            fs::remove_all(dir);
            fs::create_directories(dir);
            std::vector<std::string> arguments = form.arguments;
            arguments.back() = std::string(form.output) == "gif" ? (dir / "a.gif").string() : (dir / "frames").string();
            std::vector<char*> argv = {const_cast<char*>(PAVO_FRAMES_PATH)};
            for (std::string& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            pid_t pid = 0;
            ASSERT_EQ(posix_spawn(&pid, PAVO_FRAMES_PATH, nullptr, nullptr, argv.data(), environ), 0);
            const fs::path where = std::string(form.output) == "gif" ? dir : dir / "frames";
            // Seen once is enough: between two frames there is none for a moment.
            bool writing = false;
            for (int i = 0; i < 500 && !writing; ++i) {
                writing = AnyPartialIn(where);
                if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(writing) << "the export never got to writing";
            kill(pid, signal);
            int raw = 0;
            ASSERT_EQ(waitpid(pid, &raw, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal) << "status " << raw;
            EXPECT_FALSE(AnyPartialIn(where));
        }
    }
}

// Standard output that cannot be written is a failure, found at once.
TEST_F(PavoFrames, WriteErrorsOnStandardOutputFailTheExport) {
    fs::create_directories(dir);
    const std::string hashes = "$PAVO_FRAMES --size 4x4 --frames 1-2000000 --hashes";
    const struct {
        const char* name;
        std::string script;
    } cases[] = {
        {"full disk", hashes + " > /dev/full"},
        {"closed", hashes + " >&-"},
        {"reader gone", "trap '' PIPE; " + hashes + " | head -1 > /dev/null; exit ${PIPESTATUS[0]}"},
        {"gif to a full disk", "$PAVO_FRAMES --size 40x30 --frames 1-3 --gif - > /dev/full"},
        {"help to a full disk", "$PAVO_FRAMES --help > /dev/full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const ShellResult result = RunShell(dir / "run", c.script);
        EXPECT_EQ(result.Status(), 2) << result.errors;
        EXPECT_EQ(result.Lines(), 1) << result.errors;
        EXPECT_NE(result.errors.find("standard output"), std::string::npos) << result.errors;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
            << "two million frames were rendered: the failure was not found at once";
    }
}

// Running out of memory, or of room for a file, is one line and status 2, and the export takes
// away what it made: the partial file and the folders it created.
TEST_F(PavoFrames, FailuresLeaveNothingTheExportMade) {
    fs::create_directories(dir);
    const std::string d = dir.string();
    const struct {
        const char* name;
        std::string script;
        std::string reason;
        std::string gone;
        bool limitsMemory;
    } cases[] = {
        {"gif frame memory", "ulimit -v 360000; $PAVO_FRAMES --size 10000x10000 --frames 1 --gif " + d + "/big.gif",
         "not enough memory", "big.gif", true},
        {"frame buffer memory", "ulimit -v 360000; $PAVO_FRAMES --size 20000x10000 --frames 1 --out " + d + "/huge",
         "not enough memory for a 20000x10000 frame buffer", "huge", true},
        {"bmp file size", "trap '' XFSZ; ulimit -f 8; $PAVO_FRAMES --size 100x100 --frames 1 --out " + d + "/new/sub",
         "File too large", "new", false},
        {"png file size",
         "trap '' XFSZ; ulimit -f 1; $PAVO_FRAMES --size 300x300 --frames 1 --format png --out " + d + "/png",
         "File too large", "png", false},
        {"gif file size",
         "trap '' XFSZ; ulimit -f 1; $PAVO_FRAMES --size 300x300 --frames 1-5 --gif " + d + "/small.gif",
         "File too large", "small.gif", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__)
        if (c.limitsMemory) continue;  // AddressSanitizer cannot start under a memory limit
#endif
        const ShellResult result = RunShell(dir / "run", c.script);
        EXPECT_EQ(result.Status(), 2) << result.errors;
        EXPECT_EQ(result.Lines(), 1) << result.errors;
        EXPECT_NE(result.errors.find(c.reason), std::string::npos) << result.errors;
        EXPECT_FALSE(fs::exists(dir / c.gone));
        EXPECT_FALSE(AnyPartialIn(dir));
    }
}

TEST_F(PavoFrames, FrameNamesOfOneExportSortAndNoFileOfTheUsersIsTouched) {
    fs::create_directories(dir);
    std::ofstream(dir / ".pavo-frames-probe") << "the user's";
    ASSERT_EQ(RunTool("--size 1x1 --frames 999999-1000000 --out " + dir.string()).status, 0);
    EXPECT_TRUE(fs::exists(dir / "frame-0999999.bmp"));
    EXPECT_TRUE(fs::exists(dir / "frame-1000000.bmp"));
    EXPECT_EQ(ReadFile(dir / ".pavo-frames-probe"), "the user's");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 3);
}

}  // namespace
