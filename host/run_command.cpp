// run_command.cpp - see run_command.h.
#include "host/run_command.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace {

const char kWindowsUsage[] =
    "pavo takes no argument, or one of the screensaver's: /s (run), /p HWND (draw in that "
    "window), /c (settings), /a (password)";

const char kLinuxHelp[] =
    "usage: pavo                    the animation, full screen (Esc ends it)\n"
    "       pavo --saver            the screensaver: full screen until a key, a mouse button or\n"
    "                               a move of the mouse ends it (for swayidle, xss-lock,\n"
    "                               xautolock)\n"
    "       pavo --root             as an XScreenSaver hack: in the window XSCREENSAVER_WINDOW\n"
    "                               names, or in the root window when it is unset\n"
    "       pavo --window-id ID     in the X window ID (decimal, or hex as 0x...); with --root,\n"
    "                               ID is the window\n"
    "       pavo --wallpaper        a live wallpaper (Linux): below every window, an animation\n"
    "                               of its own on every monitor; SIGTERM or SIGINT ends it\n"
    "       ... --delay USEC        with the four above: the time between frames in\n"
    "                               microseconds, 0 to 1000000 (default 20000)\n"
    "       pavo --add-to-xscreensaver\n"
    "                               puts pavo in your XScreenSaver list (~/.xscreensaver)\n"
    "       pavo --help             this text\n"
    "       pavo --version          the version of this build\n"
    "Each option also takes one dash (-root), and a value after '=' (--delay=40000). An option\n"
    "given again counts once, with its last value; options of two modes do not go together\n"
    "(--root with --window-id is one mode). The Windows screensaver's switches work too:\n"
    "/s, /p ID, /c, /a.\n"
    "\n"
    "Keys of the full-screen run: Pause stops and resumes, Page Up and Page Down make it faster\n"
    "and slower, Esc ends it. In a given window, and as a wallpaper, pavo reads no keys;\n"
    "SIGTERM, SIGINT or the window's end end it.\n";

const char kWindowIdForms[] = "decimal, or hex as 0x...";
const char kDelayForms[] = "microseconds, 0 to 1000000";
// The same limit is written out in kDelayForms and kLinuxHelp; the three must change together.
constexpr int32_t kMaxDelayMicroseconds = 1000000;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A handle as Windows passes it: an unsigned decimal number that fits. False for anything else.
bool ReadDecimalHandle(const std::string& text, uintptr_t& value) {
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uintptr_t digit = static_cast<uintptr_t>(c - '0');
        // Tests before multiplying, so the value cannot wrap. With a 32-bit uintptr_t and
        // 429496729 read so far, a next digit of 5 fits exactly (4294967295), while 6 gives the
        // bound 429496728 and is refused.
        if (value > (std::numeric_limits<uintptr_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// An X window id as XScreenSaver and xwininfo write it: decimal, or hex after 0x. X resource ids
// are 32 bits: anything larger names no window (and would be cut short on the way to the server).
bool ReadWindowId(const std::string& text, uintptr_t& value) {
    // Needs at least one character after the prefix: a bare "0x" is read as decimal and fails at
    // the 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const size_t start = hex ? 2 : 0;
    if (text.size() == start) return false;
    uint64_t id = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return false;
        id = id * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Tested after every digit, so the id is below 2^32 before each multiplication and the
        // 64-bit sum cannot overflow, however long the text is.
        if (id > 0xFFFFFFFFu) return false;
    }
    // Zero is no window. `value` is written only after this, so a refused text leaves the caller's
    // variable as it was.
    if (id == 0) return false;
    value = static_cast<uintptr_t>(id);
    return true;
}

// XScreenSaver's --delay: a whole number of microseconds, 0 to a second, leading zeros allowed.
bool ReadDelay(const std::string& text, int32_t& microseconds) {
    if (text.empty()) return false;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Tested after every digit: the value is at most 1000000 before the next step, which then
        // gives at most 10000009 and fits 32 bits.
        if (value > kMaxDelayMicroseconds) return false;
    }
    microseconds = value;
    return true;
}

// The reader's work in progress: the mode chosen so far and the option that chose it.
struct Reading {
    RunCommand command;
    std::string modeArgument;  // the argument that set the mode, for messages
    std::string modeOption;    // that argument's option, whatever its dashes or case
    // Whether --root and --window-id were seen. Together they form one mode, in either order, so
    // ReadLinuxOption tests these flags before it calls ChooseMode.
    bool root = false;
    bool windowId = false;
    std::string delayArgument;  // --delay as typed, when given
};

// The refusal is one line whatever the arguments hold: control characters are written as
// escapes (\n, \t, \xHH).
RunCommand Refuse(const std::string& error) {
    // Starts from a new command, so nothing from the half-read arguments reaches the caller beside
    // the error.
    RunCommand refused;
    refused.mode = RunMode::kInvalid;
    const char* const hex = "0123456789abcdef";
    for (char c : error) {
        // Unsigned, so that bytes from 0x80 up, such as those of UTF-8 text, are not taken for
        // control characters and pass unchanged. Byte 0x1b becomes the four characters \x1b.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            refused.error += "\\n";
        } else if (c == '\t') {
            refused.error += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            refused.error += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
        } else {
            refused.error += c;
        }
    }
    return refused;
}

// Sets the mode, unless an argument of another option set one already; returns the error or "".
// The same option again is taken as given once more: its last value counts.
std::string ChooseMode(Reading& reading, RunMode mode, const std::string& option, const std::string& argument) {
    // Compares options, not modes: "-S" and "/s" are both "/s" here and may repeat, but "/s" with
    // "--saver" is refused although both choose the screensaver.
    if (!reading.modeOption.empty() && reading.modeOption != option) {
        return "'" + argument + "' cannot go with '" + reading.modeArgument + "'";
    }
    reading.command.mode = mode;
    reading.modeArgument = argument;
    reading.modeOption = option;
    return "";
}

// A Windows switch: "/s", "-p", "/c:4242"; the letter, lowercased, and what follows a colon.
bool SplitWindowsSwitch(const std::string& argument, char& letter, std::string& attached, bool& hasColon) {
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return false;
    // Only a colon may follow the letter. This sends longer words such as "-saver" or "-root" on
    // to ReadLinuxOption instead of reading them as a switch.
    if (argument.size() > 2 && argument[2] != ':') return false;
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
    if (letter != 's' && letter != 'p' && letter != 'c' && letter != 'a') return false;
    hasColon = argument.size() > 2;
    attached = hasColon ? argument.substr(3) : "";
    return true;
}

// Reads a Windows switch at arguments[at], and the handle after it; `at` ends on the last
// argument used.
std::string ReadWindowsSwitch(Reading& reading, const std::vector<std::string>& arguments, size_t& at) {
    const std::string& argument = arguments[at];
    char letter = 0;
    std::string handle;
    bool hasColon = false;
    SplitWindowsSwitch(argument, letter, handle, hasColon);
    const std::string name = argument.substr(0, 2);
    // The screensaver itself takes no handle: "/s:" and "/s:12" are switches Windows never sends.
    if (letter == 's' && hasColon) return "unknown argument '" + argument + "'";
    // Without a colon the handle is the next argument, when that is a number.
    if (!hasColon && letter != 's' && at + 1 < arguments.size()) {
        uintptr_t ignored = 0;
        if (ReadDecimalHandle(arguments[at + 1], ignored) || letter == 'p') handle = arguments[++at];
    }
    const bool haveHandle = hasColon || !handle.empty();
    uintptr_t window = 0;
    if (haveHandle && !ReadDecimalHandle(handle, window)) {
        return name + " wants a window handle (a decimal number), got '" + handle + "'";
    }
    RunMode mode = RunMode::kInvalid;
    switch (letter) {
        case 's':
            mode = RunMode::kScreensaver;
            break;
        case 'p':
            if (!haveHandle) return name + " needs the handle of the window to draw in";
            if (window == 0) return name + " wants a window handle (a decimal number), got '" + handle + "'";
            mode = RunMode::kGivenWindow;
            break;
        case 'c':
            mode = RunMode::kSettings;
            break;
        default:
            mode = RunMode::kPassword;
            break;
    }
    const std::string error = ChooseMode(reading, mode, std::string("/") + letter, argument);
    if (!error.empty()) return error;
    reading.command.window = window;
    reading.command.windowName = handle;
    return "";
}

// Reads a Linux option at arguments[at] (and its value); "" when it is none of them, with
// `known` false.
std::string ReadLinuxOption(Reading& reading, const std::vector<std::string>& arguments, size_t& at, bool& known) {
    const std::string& argument = arguments[at];
    known = false;
    if (argument.size() < 2 || argument[0] != '-') return "";
    std::string name = argument.substr(argument[1] == '-' ? 2 : 1);
    std::string value;
    bool hasValue = false;
    const size_t equals = name.find('=');
    if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
        hasValue = true;
    }
    const std::string typed = argument.substr(0, argument.size() - (hasValue ? value.size() + 1 : 0));
    known = true;
    // An option with a value takes it after '=' or as the next argument.
    const auto takeValue = [&](const std::string& what) -> std::string {
        if (hasValue) return "";
        if (at + 1 == arguments.size()) return typed + " needs " + what;
        value = arguments[++at];
        return "";
    };
    if (name == "window-id") {
        const std::string what = std::string("a window id (") + kWindowIdForms + ")";
        const std::string missing = takeValue(what);
        if (!missing.empty()) return missing;
        uintptr_t id = 0;
        if (!ReadWindowId(value, id)) return typed + " wants " + what + ", got '" + value + "'";
        if (!reading.root) {
            const std::string error = ChooseMode(reading, RunMode::kGivenWindow, "window-id", typed);
            if (!error.empty()) return error;
        }
        reading.windowId = true;
        reading.command.window = id;
        reading.command.windowName = value;
        return "";
    }
    if (name == "delay") {
        const std::string what = std::string("the time between frames (") + kDelayForms + ")";
        const std::string missing = takeValue(what);
        if (!missing.empty()) return missing;
        int32_t microseconds = 0;
        if (!ReadDelay(value, microseconds)) return typed + " wants " + what + ", got '" + value + "'";
        reading.command.frameIntervalMs = (microseconds + 500) / 1000;
        reading.delayArgument = typed;
        return "";
    }
    if (hasValue) {
        known = name == "root" || name == "saver" || name == "wallpaper" || name == "help" || name == "h" ||
                name == "version" || name == "add-to-xscreensaver";
        return known ? typed + " takes no value, got '" + argument + "'" : "";
    }
    if (name == "root") {
        if (reading.root) return "";
        // XScreenSaver's settings add --window-id to the list's command: the two are one mode.
        if (!reading.windowId) {
            const std::string error = ChooseMode(reading, RunMode::kGivenWindow, "root", typed);
            if (!error.empty()) return error;
        }
        reading.root = true;
        return "";
    }
    if (name == "saver") return ChooseMode(reading, RunMode::kScreensaver, name, typed);
    if (name == "wallpaper") return ChooseMode(reading, RunMode::kWallpaper, name, typed);
    if (name == "help" || name == "h") return ChooseMode(reading, RunMode::kHelp, "help", typed);
    if (name == "version") return ChooseMode(reading, RunMode::kVersion, name, typed);
    if (name == "add-to-xscreensaver") return ChooseMode(reading, RunMode::kAddToXScreenSaver, name, typed);
    known = false;
    return "";
}

}  // namespace

// Splits at blanks and line breaks outside quotes, and drops the quotes themselves. A pair of
// quotes with nothing between them still gives an empty word, and a quote left open runs to the
// end of the text. JoinCommandLine writes lines that this reads back to the same words.
std::vector<std::string> SplitCommandLine(const char* commandLine) {
    std::vector<std::string> words;
    if (commandLine == nullptr) return words;
    const char* p = commandLine;
    for (;;) {
        while (IsBlank(*p) || *p == '\n' || *p == '\r') ++p;
        if (*p == '\0') return words;
        std::string word;
        bool quoted = false;
        while (*p != '\0' && (quoted || !(IsBlank(*p) || *p == '\n' || *p == '\r'))) {
            if (*p == '\\') {
                size_t slashes = 0;
                while (*p == '\\') {
                    ++slashes;
                    ++p;
                }
                // Backslashes count as escapes only before a quote.
                if (*p == '"') {
                    // Each pair of backslashes gives one, and an odd one left over makes the quote
                    // literal: three and a quote give \" in the word. After an even number the
                    // quote is not consumed here, so the next turn of the loop opens or closes the
                    // quoting with it.
                    word.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        word += '"';
                        ++p;
                    }
                } else {
                    word.append(slashes, '\\');
                }
                // The run may have ended at a blank or at the end of the text, so the loop's
                // condition must be tested again before another character is taken.
                continue;
            }
            if (*p == '"') {
                quoted = !quoted;
                ++p;
                continue;
            }
            word += *p++;
        }
        words.push_back(word);
    }
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        // Written bare only when SplitCommandLine would read it back as one word. An empty
        // argument needs quotes or it would vanish; backslashes alone need none, since they are
        // literal unless a quote follows.
        if (!argument.empty() && argument.find_first_of(" \t\n\r\"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        // Backslashes are held back until the next character shows how to write them. One before a
        // quote becomes 1 * 2 + 1 = 3, then the quote; one before a letter stays one.
        size_t slashes = 0;
        for (char c : argument) {
            if (c == '\\') {
                ++slashes;
                continue;
            }
            // Backslashes before a quote, and the quote itself, are escaped.
            line.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
            slashes = 0;
            line += c;
        }
        // Doubled so that the closing quote still closes: an argument ending in one backslash ends
        // in two and the quote, where a single one would make that quote part of the word.
        line.append(slashes * 2, '\\');  // before the closing quote
        line += '"';
    }
    return line;
}

RunCommand ReadRunCommand(const std::vector<std::string>& arguments, const CommandContext& context) {
    Reading reading;
    if (arguments.empty()) {
        reading.command.mode = context.startedAsScreensaver ? RunMode::kSettings : RunMode::kStandalone;
        return reading.command;
    }
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        char letter = 0;
        std::string attached;
        bool hasColon = false;
        std::string error;
        if (SplitWindowsSwitch(argument, letter, attached, hasColon)) {
            error = ReadWindowsSwitch(reading, arguments, at);
        } else {
            bool known = false;
            if (context.linuxOptions) error = ReadLinuxOption(reading, arguments, at, known);
            if (!known) {
                error = "unknown argument '" + argument + "'";
                if (!reading.modeArgument.empty() && (argument.empty() || argument[0] != '-')) {
                    error = "unexpected argument '" + argument + "' after '" + reading.modeArgument + "'";
                }
            }
        }
        if (!error.empty()) return Refuse(error);
    }
    RunCommand command = reading.command;
    // The standalone run keeps its keys for the speed; the setting is the screensaver's.
    if (!reading.delayArgument.empty() && command.mode != RunMode::kScreensaver &&
        command.mode != RunMode::kGivenWindow && command.mode != RunMode::kWallpaper) {
        return Refuse("'" + reading.delayArgument + "' goes only with --saver, --root, --window-id or --wallpaper");
    }
    // One of a wallpaper's animations, started by the wallpaper for its monitor.
    if (command.mode == RunMode::kWallpaper && context.wallpaperMonitor != nullptr) {
        command.monitorName = context.wallpaperMonitor;
    }
    if (reading.root && !reading.windowId) {
        const char* named = context.xscreensaverWindow;
        if (named != nullptr && *named != '\0') {
            if (!ReadWindowId(named, command.window)) {
                return Refuse(std::string("XSCREENSAVER_WINDOW is not a window id (") + kWindowIdForms + "): '" +
                              named + "'");
            }
            command.windowName = named;
        } else {
            command.desktopWindow = true;
        }
    }
    return command;
}

const char* RunCommandHelp(bool linuxOptions) { return linuxOptions ? kLinuxHelp : kWindowsUsage; }

std::string RefusalMessage(const RunCommand& command, bool linuxOptions) {
    return linuxOptions ? command.error + " (see pavo --help)" : command.error + ". " + kWindowsUsage;
}
