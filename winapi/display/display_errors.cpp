// display_errors.cpp - why the last display call failed, and the end of a lost display.
#include "winapi/display/display_errors.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "winapi/display/display_state.h"

bool DisplayFail(DisplayErrorKind kind, const char* text) {
    display.error.kind = kind;
    // Names from the environment go into the line: their control characters are shown, not sent.
    const std::string line = EscapeControls(text != nullptr ? text : "");
    // The escaped copy is complete before the buffer is overwritten, so text may point into
    // display.error.text itself; a longer line is cut to fit.
    std::snprintf(display.error.text, sizeof display.error.text, "%s", line.c_str());
    return false;
}

bool DisplayFailNoImageMemory(int width, int height) {
    char text[160];
    std::snprintf(text, sizeof text, "not enough memory for the %dx%d window image", width, height);
    return DisplayFail(DisplayErrorKind::kNoMemory, text);
}

DisplayErrorKind DisplayErrorKindOf() { return display.error.kind; }

const char* DisplayError() { return display.error.text; }

std::string CatchStandardError(const std::function<void()>& call) {
    // Text buffered earlier must leave before the switch, or it would land in the temporary file
    // and be returned as the call's.
    std::fflush(stderr);
    std::FILE* caught = std::tmpfile();
    const int saved = caught != nullptr ? dup(STDERR_FILENO) : -1;
    // Without a temporary file or a spare descriptor the call still runs, only uncaught.
    if (saved < 0 || dup2(fileno(caught), STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        if (caught != nullptr) std::fclose(caught);
        call();
        return "";
    }
    call();
    // Flushed while descriptor 2 is still the file; later, the call's buffered text would escape
    // to the real standard error.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(caught);
    // At most 511 bytes are kept; the rest is dropped.
    char buffer[512] = {};
    const size_t length = std::fread(buffer, 1, sizeof buffer - 1, caught);
    std::fclose(caught);
    // One line: the lines joined, blank ones dropped.
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        const char c = buffer[i] == '\n' || buffer[i] == '\r' ? ' ' : buffer[i];
        // For "a\n\nb\n" the second break is skipped and the last one trimmed below, leaving "a
        // b".
        if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
        text += c;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

[[noreturn]] void DisplayLost(const char* what) {
    std::fprintf(stderr, "%s: lost %s\n", program_invocation_short_name, what);
    // The process ends here: its memory and connections go with it.
    std::exit(1);
}

std::string EscapeControls(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes would be negative and pass for controls below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            // Byte 0x1b splits into 1 and 11, giving \x1b.
            escaped += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
        } else {
            // A backslash passes unchanged, so lines already escaped, which StartFirstReachable
            // joins and hands to DisplayFail again, are not escaped twice.
            escaped += c;
        }
    }
    return escaped;
}
