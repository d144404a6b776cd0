// run_command.cpp - see run_command.h.
#include "host/run_command.h"

#include <cctype>
#include <limits>

const char kRunCommandUsage[] =
    "pavo takes no argument, or one of the screensaver's: /s (run), /p HWND (preview in that "
    "window), /c (settings), /a (password)";

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// An unsigned decimal number that fits a handle; false for anything else.
bool ParseHandle(const std::string& text, uintptr_t& value) {
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uintptr_t digit = static_cast<uintptr_t>(c - '0');
        if (value > (std::numeric_limits<uintptr_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

}  // namespace

RunCommand ParseRunCommand(const char* commandLine, bool startedAsScreensaver) {
    std::string line = commandLine != nullptr ? commandLine : "";
    while (!line.empty() && IsSpace(line.back())) line.pop_back();
    size_t start = 0;
    while (start < line.size() && IsSpace(line[start])) ++start;
    line = line.substr(start);

    RunCommand command;
    if (line.empty()) {
        command.mode = startedAsScreensaver ? RunMode::kSettings : RunMode::kStandalone;
        return command;
    }
    command.mode = RunMode::kInvalid;
    command.argument = line;
    if (line.size() < 2 || (line[0] != '/' && line[0] != '-')) return command;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(line[1])));
    std::string rest = line.substr(2);
    // The handle follows after a colon or spaces.
    size_t at = 0;
    if (at < rest.size() && rest[at] == ':') {
        ++at;
    } else {
        while (at < rest.size() && IsSpace(rest[at])) ++at;
    }
    if (at == 0 && !rest.empty()) return command;  // "/sx": not a switch of ours
    rest = rest.substr(at);
    uintptr_t window = 0;
    const bool haveWindow = !rest.empty();
    if (haveWindow && !ParseHandle(rest, window)) return command;
    switch (letter) {
        case 's':
            if (haveWindow) return command;
            command.mode = RunMode::kScreensaver;
            break;
        case 'p':
            if (!haveWindow || window == 0) return command;
            command.mode = RunMode::kPreview;
            break;
        case 'c':
            command.mode = RunMode::kSettings;
            break;
        case 'a':
            command.mode = RunMode::kPassword;
            break;
        default:
            return command;
    }
    command.window = window;
    command.argument.clear();
    return command;
}
