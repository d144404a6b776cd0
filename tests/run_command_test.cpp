// The command line: standalone, the Windows screensaver protocol's switches in the forms Windows
// and common launchers send them, the options of Linux's screensavers, and what is refused, with
// the exact message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/run_command.h"

namespace {

using Arguments = std::vector<std::string>;

// Fills a fresh CommandContext and passes it on with the arguments. With the defaults it describes
// a start that is not as a screensaver and has no XSCREENSAVER_WINDOW. It leaves wallpaperMonitor
// at its default, so a test that needs a monitor has to build the context itself.
RunCommand Read(const Arguments& arguments, bool linuxOptions, bool asScreensaver = false,
                const char* xscreensaverWindow = nullptr) {
    CommandContext context;
    context.startedAsScreensaver = asScreensaver;
    context.linuxOptions = linuxOptions;
    // Null stands for a variable that is not set. An empty string is a separate input, which the
    // table below expects to act the same: `-root` with "" still means the desktop.
    context.xscreensaverWindow = xscreensaverWindow;
    return ReadRunCommand(arguments, context);
}

// Each row runs the splitter and the reader together, then compares four fields of the result.
// Fields that a mode does not use are expected at their empty values, so a handle or name left
// over in the wrong mode fails here too.
TEST(RunCommand, ReadsEveryModeInEveryForm) {
    const struct {
        // Blanks around and between words must not matter: "   " gives the same result as "", and
        // "-p   7" gives the two arguments "-p" and "7".
        const char* line;  // split as Windows splits a command line
        // Turning this on adds options and takes none away: "-s" and "-p   7" are read with it on,
        // as "/S" is with it off.
        bool linuxOptions;
        // Decides what an empty line means: standalone when false, the settings when true. An
        // explicit switch does not depend on it, as "/S" with false still gives the screensaver.
        bool asScreensaver;
        // Counts where --root is given without an id. Hex and decimal are both read: 0x1a00005 and
        // 27262981 are the same number.
        const char* xscreensaverWindow;
        RunMode mode;
        // 0 means that no handle was given. That is unambiguous because a typed 0 is refused for
        // /p and --window-id. For the settings a handle is optional: "/c" gives 0 and "/c:4242"
        // gives 4242.
        uintptr_t window;
        // Tells the desktop apart from a window with an id. In this table a given window has
        // either a nonzero handle and false here, or 0 and true.
        bool desktop;
        // The handle's text exactly as it came in, from the argument or from the variable. "0x50d"
        // is not rewritten as 1293, and "0XFFFFFFFF" keeps its capital X.
        const char* windowName;
    } cases[] = {
        {"", false, false, nullptr, RunMode::kStandalone, 0, false, ""},
        {"   ", false, false, nullptr, RunMode::kStandalone, 0, false, ""},
        {"", false, true, nullptr, RunMode::kSettings, 0, false, ""},  // a .scr opened from the file manager
        {"/s", false, true, nullptr, RunMode::kScreensaver, 0, false, ""},
        {"/S", false, false, nullptr, RunMode::kScreensaver, 0, false, ""},
        {"-s", true, true, nullptr, RunMode::kScreensaver, 0, false, ""},
        {"  /s  ", false, true, nullptr, RunMode::kScreensaver, 0, false, ""},
        {"/p 1234", false, true, nullptr, RunMode::kGivenWindow, 1234, false, "1234"},
        {"/P:66050", false, true, nullptr, RunMode::kGivenWindow, 66050, false, "66050"},
        {"-p   7", true, true, nullptr, RunMode::kGivenWindow, 7, false, "7"},
        {"/c", false, true, nullptr, RunMode::kSettings, 0, false, ""},
        {"/c:4242", false, true, nullptr, RunMode::kSettings, 4242, false, "4242"},
        {"/C 17", false, true, nullptr, RunMode::kSettings, 17, false, "17"},
        {"/a 99", false, true, nullptr, RunMode::kPassword, 99, false, "99"},
        {"/a", false, true, nullptr, RunMode::kPassword, 0, false, ""},
        // Linux's screensavers.
        {"--saver", true, false, nullptr, RunMode::kScreensaver, 0, false, ""},
        {"-saver", true, false, nullptr, RunMode::kScreensaver, 0, false, ""},
        {"--root", true, false, nullptr, RunMode::kGivenWindow, 0, true, ""},
        {"-root", true, false, "", RunMode::kGivenWindow, 0, true, ""},
        {"--root", true, false, "0x1a00005", RunMode::kGivenWindow, 0x1a00005, false, "0x1a00005"},
        {"-root", true, false, "27262981", RunMode::kGivenWindow, 27262981, false, "27262981"},
        {"--window-id 0x50d", true, false, nullptr, RunMode::kGivenWindow, 0x50d, false, "0x50d"},
        {"-window-id 1293", true, false, nullptr, RunMode::kGivenWindow, 1293, false, "1293"},
        {"--window-id=0XFFFFFFFF", true, false, nullptr, RunMode::kGivenWindow, 0xFFFFFFFF, false, "0XFFFFFFFF"},
        // XScreenSaver's settings append --window-id to the list's command: the id wins, in
        // either order and over XSCREENSAVER_WINDOW.
        {"--root --window-id 0x2a", true, false, "0x99", RunMode::kGivenWindow, 0x2a, false, "0x2a"},
        {"-window-id 0x2a -root", true, false, nullptr, RunMode::kGivenWindow, 0x2a, false, "0x2a"},
        {"-root -root", true, false, nullptr, RunMode::kGivenWindow, 0, true, ""},
        {"--help", true, false, nullptr, RunMode::kHelp, 0, false, ""},
        {"-h", true, false, nullptr, RunMode::kHelp, 0, false, ""},
        {"-help", true, false, nullptr, RunMode::kHelp, 0, false, ""},
        {"--add-to-xscreensaver", true, false, nullptr, RunMode::kAddToXScreenSaver, 0, false, ""},
        {"-add-to-xscreensaver", true, false, nullptr, RunMode::kAddToXScreenSaver, 0, false, ""},
        {"--wallpaper", true, false, nullptr, RunMode::kWallpaper, 0, false, ""},
        {"-wallpaper --delay 30000", true, false, nullptr, RunMode::kWallpaper, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const RunCommand command =
            Read(SplitCommandLine(c.line), c.linuxOptions, c.asScreensaver, c.xscreensaverWindow);
        // The error is printed along with a wrong mode, so a row that was refused by mistake shows
        // the reason at once.
        EXPECT_EQ(command.mode, c.mode) << command.error;
        EXPECT_EQ(command.window, c.window);
        EXPECT_EQ(command.desktopWindow, c.desktop);
        EXPECT_EQ(command.windowName, c.windowName);
    }
}

// The wallpaper starts one process a monitor, each told its monitor in PAVO_WALLPAPER_MONITOR;
// the delay goes to all of them.
TEST(RunCommand, AWallpaperNamesItsMonitorOnlyWhereItWasGivenOne) {
    // Built by hand because Read has no parameter for the monitor. The same context serves the
    // three reads below, and its monitor is set only after the first.
    CommandContext context;
    context.linuxOptions = true;
    RunCommand all = ReadRunCommand({"--wallpaper", "--delay", "40000"}, context);
    EXPECT_EQ(all.mode, RunMode::kWallpaper);
    EXPECT_EQ(all.monitorName, "");
    // 40000 microseconds divided by 1000 are 40 milliseconds.
    EXPECT_EQ(all.frameIntervalMs, 40);
    context.wallpaperMonitor = "HEADLESS-2";
    EXPECT_EQ(ReadRunCommand({"--wallpaper"}, context).monitorName, "HEADLESS-2");
    // The context still holds the monitor set above, so this shows that the mode decides whether
    // the name is passed on, not just its presence in the context.
    EXPECT_EQ(ReadRunCommand({"--saver"}, context).monitorName, "") << "only a wallpaper's animation has one";
}

// Pins the refusals word for word. The option appears in the message with the dashes that were
// typed, so "-window-id" and "--window-id" have rows of their own. Changing a message in the
// reader means changing its rows here.
TEST(RunCommand, RefusesInOneLineThatNamesTheArgumentAsTyped) {
    const struct {
        // Given already split, unlike the lines in the first test, so values such as "", " 5" or
        // "5\n6" reach the reader whole without any quoting.
        Arguments arguments;
        // The same word can be refused for different reasons: "--root" is unknown when this is
        // false, while "--root=1" with true is known but takes no value.
        bool linuxOptions;
        // A malformed variable makes --root fail. It does not fall back to the desktop, which is
        // what an unset or empty variable gives.
        const char* xscreensaverWindow;
        // Several rows sit just past a limit: 4294967296 is one more than 0xFFFFFFFF, which the
        // first test accepts as an id, and 1000001 is one more than the longest delay.
        const char* error;
    } cases[] = {
        {{"/x"}, false, nullptr, "unknown argument '/x'"},
        {{"s"}, false, nullptr, "unknown argument 's'"},
        {{"/sx"}, false, nullptr, "unknown argument '/sx'"},
        {{"/s:12"}, false, nullptr, "unknown argument '/s:12'"},
        {{"/s:"}, false, nullptr, "unknown argument '/s:'"},
        {{"/s", "12"}, false, nullptr, "unexpected argument '12' after '/s'"},
        {{"/p"}, false, nullptr, "/p needs the handle of the window to draw in"},
        {{"/p", "0"}, false, nullptr, "/p wants a window handle (a decimal number), got '0'"},
        {{"/p", "abc"}, false, nullptr, "/p wants a window handle (a decimal number), got 'abc'"},
        {{"/p", "12x"}, false, nullptr, "/p wants a window handle (a decimal number), got '12x'"},
        {{"/p", "99999999999999999999999"},
         false,
         nullptr,
         "/p wants a window handle (a decimal number), got '99999999999999999999999'"},
        {{"/c:-3"}, false, nullptr, "/c wants a window handle (a decimal number), got '-3'"},
        {{"/"}, false, nullptr, "unknown argument '/'"},
        {{"-"}, true, nullptr, "unknown argument '-'"},
        {{"--"}, true, nullptr, "unknown argument '--'"},
        {{"--fast"}, false, nullptr, "unknown argument '--fast'"},
        // Windows takes none of Linux's options.
        {{"--root"}, false, nullptr, "unknown argument '--root'"},
        {{"-saver"}, false, nullptr, "unknown argument '-saver'"},
        // Linux: each refusal names what was typed, not a neighbour.
        {{"--root", "--fps"}, true, nullptr, "unknown argument '--fps'"},
        {{"-root", "-fps"}, true, nullptr, "unknown argument '-fps'"},
        {{"-rot"}, true, nullptr, "unknown argument '-rot'"},
        {{"--window-id"}, true, nullptr, "--window-id needs a window id (decimal, or hex as 0x...)"},
        {{"-window-id"}, true, nullptr, "-window-id needs a window id (decimal, or hex as 0x...)"},
        {{"--window-id", "nine"},
         true,
         nullptr,
         "--window-id wants a window id (decimal, or hex as 0x...), got 'nine'"},
        {{"--window-id="}, true, nullptr, "--window-id wants a window id (decimal, or hex as 0x...), got ''"},
        {{"--window-id", "0"}, true, nullptr, "--window-id wants a window id (decimal, or hex as 0x...), got '0'"},
        {{"--window-id", "0x"}, true, nullptr, "--window-id wants a window id (decimal, or hex as 0x...), got '0x'"},
        {{"--window-id", " 5"}, true, nullptr, "--window-id wants a window id (decimal, or hex as 0x...), got ' 5'"},
        {{"--window-id", "-1"}, true, nullptr, "--window-id wants a window id (decimal, or hex as 0x...), got '-1'"},
        {{"--window-id", "0x-1"},
         true,
         nullptr,
         "--window-id wants a window id (decimal, or hex as 0x...), got '0x-1'"},
        {{"--window-id", "0x0x50d"},
         true,
         nullptr,
         "--window-id wants a window id (decimal, or hex as 0x...), got '0x0x50d'"},
        // X ids are 32 bits: a larger one would reach the server cut short, naming another window.
        {{"--window-id", "0x10000050d"},
         true,
         nullptr,
         "--window-id wants a window id (decimal, or hex as 0x...), got '0x10000050d'"},
        {{"--window-id", "4294967296"},
         true,
         nullptr,
         "--window-id wants a window id (decimal, or hex as 0x...), got '4294967296'"},
        {{"--root"}, true, " -1", "XSCREENSAVER_WINDOW is not a window id (decimal, or hex as 0x...): ' -1'"},
        {{"--root"},
         true,
         "0xFFFFFFFFFFFF",
         "XSCREENSAVER_WINDOW is not a window id (decimal, or hex as 0x...): '0xFFFFFFFFFFFF'"},
        {{"--root=1"}, true, nullptr, "--root takes no value, got '--root=1'"},
        {{"--saver", "--root"}, true, nullptr, "'--root' cannot go with '--saver'"},
        {{"/s", "--window-id", "5"}, true, nullptr, "'--window-id' cannot go with '/s'"},
        {{"--help", "/p", "5"}, true, nullptr, "'/p' cannot go with '--help'"},
        {{"--saver", "5"}, true, nullptr, "unexpected argument '5' after '--saver'"},
        {{"--wallpaper", "--saver"}, true, nullptr, "'--saver' cannot go with '--wallpaper'"},
        {{"--wallpaper=1"}, true, nullptr, "--wallpaper takes no value, got '--wallpaper=1'"},
        {{"/s", "--wallpaper"}, false, nullptr, "unknown argument '--wallpaper'"},
        // The time between frames.
        {{"--root", "--delay"}, true, nullptr, "--delay needs the time between frames (microseconds, 0 to 1000000)"},
        {{"--root", "--delay", "fast"},
         true,
         nullptr,
         "--delay wants the time between frames (microseconds, 0 to 1000000), got 'fast'"},
        {{"--root", "-delay", "-1"},
         true,
         nullptr,
         "-delay wants the time between frames (microseconds, 0 to 1000000), got '-1'"},
        {{"--saver", "--delay=1000001"},
         true,
         nullptr,
         "--delay wants the time between frames (microseconds, 0 to 1000000), got '1000001'"},
        {{"--saver", "--delay", "99999999999"},
         true,
         nullptr,
         "--delay wants the time between frames (microseconds, 0 to 1000000), got '99999999999'"},
        {{"--saver", "--delay", "2e4"},
         true,
         nullptr,
         "--delay wants the time between frames (microseconds, 0 to 1000000), got '2e4'"},
        {{"--saver", "--delay", ""},
         true,
         nullptr,
         "--delay wants the time between frames (microseconds, 0 to 1000000), got ''"},
        {{"--delay", "20000"}, true, nullptr, "'--delay' goes only with --saver, --root, --window-id or --wallpaper"},
        {{"--add-to-xscreensaver", "-delay", "20000"},
         true,
         nullptr,
         "'-delay' goes only with --saver, --root, --window-id or --wallpaper"},
        {{"/s", "--delay", "20000"}, false, nullptr, "unknown argument '--delay'"},
        {{"--saver", "--delay", "0001000001"},
         true,
         nullptr,
         "--delay wants the time between frames (microseconds, 0 to 1000000), got '0001000001'"},
        // Control characters are shown as escapes, so that the refusal stays one line.
        {{"--root\nx"}, true, nullptr, "unknown argument '--root\\nx'"},
        {{"--window-id", "5\n6"},
         true,
         nullptr,
         "--window-id wants a window id (decimal, or hex as 0x...), got '5\\n6'"},
        {{"/p", "\t7\x01"}, false, nullptr, "/p wants a window handle (a decimal number), got '\\t7\\x01'"},
        // Repeating an option is no way around the one-mode rule.
        {{"--saver", "--root", "--saver"}, true, nullptr, "'--root' cannot go with '--saver'"},
        {{"/p", "5", "--window-id", "6"}, true, nullptr, "'--window-id' cannot go with '/p'"},
    };
    for (const auto& c : cases) {
        // Labels a failure with the first two arguments at most. front() needs at least one
        // argument, so a row with an empty list must not be added to this table.
        SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
        // Read as if started as a screensaver, where an empty line would open the settings. A bad
        // argument must still be refused there and not end in the settings.
        const RunCommand command = Read(c.arguments, c.linuxOptions, true, c.xscreensaverWindow);
        EXPECT_EQ(command.mode, RunMode::kInvalid);
        EXPECT_EQ(command.error, c.error);
        // Checks the finished message as well as the error inside it. The rows with "\n" in an
        // argument matter most here: the error must hold a backslash and an "n" in place of the
        // line break.
        EXPECT_EQ(RefusalMessage(command, c.linuxOptions).find('\n'), std::string::npos) << "not one line";
    }
}

// XScreenSaver gives the time between frames in microseconds, anywhere among the arguments;
// pavo keeps whole milliseconds, rounded to the nearest.
TEST(RunCommand, ReadsTheDelayAsWholeMilliseconds) {
    const struct {
        Arguments arguments;
        // Checked with the interval because a delay must leave the mode alone, whether it comes
        // before the option that sets it, as in "-delay 40000 -root", or after it.
        RunMode mode;
        // -1 means that no delay was given, which differs from a given delay of 0. Halves round
        // up: 1499 gives 1, 1500 gives 2, and 499 gives 0, the same as an explicit zero.
        int32_t intervalMs;
    } cases[] = {
        {{"--root"}, RunMode::kGivenWindow, -1},
        {{"--root", "--delay", "20000"}, RunMode::kGivenWindow, 20},
        {{"-delay", "40000", "-root", "-window-id", "0x2a"}, RunMode::kGivenWindow, 40},
        {{"--window-id", "7", "--delay=0"}, RunMode::kGivenWindow, 0},
        {{"--saver", "-delay", "1000000"}, RunMode::kScreensaver, 1000},
        {{"/s", "--delay", "1499"}, RunMode::kScreensaver, 1},
        {{"--saver", "--delay", "1500"}, RunMode::kScreensaver, 2},
        {{"--saver", "--delay", "499"}, RunMode::kScreensaver, 0},
        {{"--saver", "--delay", "5000", "--delay", "30000"}, RunMode::kScreensaver, 30},  // the last one counts
        {{"--saver", "--delay", "00020000"}, RunMode::kScreensaver, 20},                  // leading zeros, however many
        {{"--saver", "--delay", "0000000000000"}, RunMode::kScreensaver, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(JoinCommandLine(c.arguments));
        // Linux's options are on even for the "/s" row, since --delay is an unknown argument
        // without them.
        const RunCommand command = Read(c.arguments, true);
        EXPECT_EQ(command.mode, c.mode) << command.error;
        EXPECT_EQ(command.frameIntervalMs, c.intervalMs);
    }
}

// The first table pins the splitting rules alone. The second then uses the splitter to check the
// joiner, so a fault in splitting can show up in both.
TEST(RunCommand, CommandLinesSplitAsWindowsSplitsThemAndJoinBackExactly) {
    const struct {
        // Backslashes are special only before a quote. a\"b gives a literal quote, "a\\" gives one
        // backslash and then closes the quotes, and a\\b keeps both backslashes. A pair of quotes
        // with nothing between them is one empty argument, not none.
        const char* line;
        Arguments words;
    } splits[] = {
        {"/p 1234", {"/p", "1234"}},
        {"\t/c:17 \r\n", {"/c:17"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\\\"b", {"a\"b"}},
        {"\"a\\\\\" b", {"a\\", "b"}},
        {"a\\\\b", {"a\\\\b"}},
        {"\"\"", {""}},
    };
    for (const auto& c : splits) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.words);
    }
    // Arguments that are easily lost on the way back: blanks and tabs would split a word, an empty
    // argument would vanish, and a backslash at the end could swallow a closing quote.
    const Arguments joined[] = {
        {},
        {"--window-id", "0x50d"},
        {"with space", "tab\there", "quote\"in", "slash\\", "slash\\\"quote", "", "\\\\"},
    };
    for (const Arguments& arguments : joined) {
        // Only the round trip is compared, not the joined text, so the joiner may quote more than
        // it needs to as long as the same arguments come back.
        EXPECT_EQ(SplitCommandLine(JoinCommandLine(arguments).c_str()), arguments) << JoinCommandLine(arguments);
    }
}

// One rule for every option: given again, it counts once, with its last value.
TEST(RunCommand, AnOptionGivenAgainCountsOnceWithItsLastValue) {
    const struct {
        // Different spellings count as the same option: "-window-id=0x6" repeats "--window-id",
        // "/P" repeats "/p" and "-h" repeats "--help".
        Arguments arguments;
        bool linuxOptions;
        RunMode mode;
        // The last occurrence replaces the earlier one even when it has no value: "/a 3 /a" ends
        // with 0, not 3. In the other direction, "/c /c:7" ends with 7.
        uintptr_t window;
        // An id beats --root wherever it stands, so this is false for "--window-id 5 --root
        // --window-id 7" and true only where --root is repeated alone.
        bool desktopWindow;
    } cases[] = {
        {{"--window-id", "5", "--window-id", "6"}, true, RunMode::kGivenWindow, 6, false},
        {{"--root", "--window-id", "5", "-window-id=0x6"}, true, RunMode::kGivenWindow, 6, false},
        {{"--window-id", "5", "--root", "--window-id", "7"}, true, RunMode::kGivenWindow, 7, false},
        {{"--root", "-root"}, true, RunMode::kGivenWindow, 0, true},
        {{"--saver", "-saver"}, true, RunMode::kScreensaver, 0, false},
        {{"--help", "-h"}, true, RunMode::kHelp, 0, false},
        {{"--version", "--version"}, true, RunMode::kVersion, 0, false},
        {{"--add-to-xscreensaver", "-add-to-xscreensaver"}, true, RunMode::kAddToXScreenSaver, 0, false},
        {{"/p", "5", "/P", "6"}, false, RunMode::kGivenWindow, 6, false},
        {{"/s", "-S"}, false, RunMode::kScreensaver, 0, false},
        {{"/c", "/c:7"}, false, RunMode::kSettings, 7, false},
        {{"/a", "3", "/a"}, false, RunMode::kPassword, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(JoinCommandLine(c.arguments));
        const RunCommand command = Read(c.arguments, c.linuxOptions);
        EXPECT_EQ(command.mode, c.mode) << command.error;
        EXPECT_EQ(command.window, c.window);
        EXPECT_EQ(command.desktopWindow, c.desktopWindow);
    }
}

TEST(RunCommand, HelpNamesEveryLinuxMode) {
    const std::string help = RunCommandHelp(true);
    // The last three are not Linux options: the help must also name the variable that --root
    // reads, keep the Windows switches, and state the rule for repeated options. A new option has
    // to be added here by hand to be covered.
    for (const char* option : {"--saver", "--root", "--window-id", "--delay", "--add-to-xscreensaver", "--version",
                               "XSCREENSAVER_WINDOW", "/s", "given again"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    // Without Linux's options --root is refused as unknown, so that help must not offer it.
    EXPECT_EQ(std::string(RunCommandHelp(false)).find("--root"), std::string::npos);
}

}  // namespace
