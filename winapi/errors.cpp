// errors.cpp - the last error (errors.h). FormatMessageA knows only the system's messages, and
// for the last error says what the failing call knew.
#include "winapi/errors.h"

#include <cstdio>

#include "winapi/display/display.h"
#include "winapi/layer_state.h"

// Keeps one error code and its words as a pair in the layer's record: every setter ends in
// FailWith, which replaces both and cuts words too long for the buffer, and FormatMessageA reads
// them back.
void FailWith(DWORD error, const char* text) {
    layer.error.code = error;
    std::snprintf(layer.error.text, sizeof layer.error.text, "%s", text ? text : "");
}

void FailFromDisplay() {
    DWORD code = ERROR_NOT_SUPPORTED;
    switch (DisplayErrorKindOf()) {
        case DisplayErrorKind::kNoMemory:
            code = ERROR_NOT_ENOUGH_MEMORY;
            break;
        case DisplayErrorKind::kInvalidWindow:
            code = ERROR_INVALID_WINDOW_HANDLE;
            break;
        default:
            break;
    }
    FailWith(code, DisplayError());
}

DWORD GetLastError() { return layer.error.code; }

// Null empties the stored words, so an earlier failure's explanation is not given for the new
// code.
void SetLastError(DWORD error) { FailWith(error, nullptr); }

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     va_list* arguments) {
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || source != nullptr || arguments != nullptr || buffer == nullptr ||
        size == 0) {
        return 0;
    }
    // The stored words serve only the current code; after SetLastError(ERROR_NOT_SUPPORTED) they
    // are empty and the fixed sentence is used.
    const char* text = messageId == layer.error.code && layer.error.text[0] != '\0' ? layer.error.text
                       : messageId == ERROR_NOT_ENOUGH_MEMORY                       ? "Not enough memory."
                       : messageId == ERROR_NOT_SUPPORTED                           ? "The request is not supported."
                                                                                    : nullptr;
    if (text == nullptr) return 0;
    const int length = std::snprintf(buffer, size, "%s", text);
    // snprintf returns the uncut length, so the 18 characters of "Not enough memory." in a buffer
    // of 8 are reported as the 7 written.
    return length < 0 ? 0 : static_cast<DWORD>(length < int(size) ? length : int(size) - 1);
}
