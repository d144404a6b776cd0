// The command line: standalone, the screensaver protocol's switches in the forms Windows and
// common launchers send them, and what is refused.
#include <gtest/gtest.h>

#include "host/run_command.h"

namespace {

TEST(RunCommand, ReadsEverySwitchInEveryForm) {
    const struct {
        const char* line;
        bool asScreensaver;
        RunMode mode;
        uintptr_t window;
    } cases[] = {
        {"", false, RunMode::kStandalone, 0},
        {"   ", false, RunMode::kStandalone, 0},
        {"", true, RunMode::kSettings, 0},  // a .scr opened from the file manager
        {"/s", true, RunMode::kScreensaver, 0},
        {"/S", false, RunMode::kScreensaver, 0},
        {"-s", true, RunMode::kScreensaver, 0},
        {"  /s  ", true, RunMode::kScreensaver, 0},
        {"/p 1234", true, RunMode::kPreview, 1234},
        {"/P:66050", true, RunMode::kPreview, 66050},
        {"-p   7", true, RunMode::kPreview, 7},
        {"/c", true, RunMode::kSettings, 0},
        {"/c:4242", true, RunMode::kSettings, 4242},
        {"/C 17", true, RunMode::kSettings, 17},
        {"/a 99", true, RunMode::kPassword, 99},
        {"/a", true, RunMode::kPassword, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const RunCommand command = ParseRunCommand(c.line, c.asScreensaver);
        EXPECT_EQ(command.mode, c.mode);
        EXPECT_EQ(command.window, c.window);
    }
}

TEST(RunCommand, RefusesWhatIsNoneOfThem) {
    for (const char* line : {"/x", "s", "/sx", "/s 12", "/p", "/p 0", "/p abc", "/p 12x", "/c:-3", "--fast",
                             "/p 99999999999999999999999", "/", "-"}) {
        SCOPED_TRACE(line);
        const RunCommand command = ParseRunCommand(line, true);
        EXPECT_EQ(command.mode, RunMode::kInvalid);
        EXPECT_EQ(command.argument, line);
    }
}

}  // namespace
