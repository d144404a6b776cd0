// keys.cpp - see keys.h.
#include "winapi/display/web/keys.h"

#include <cstring>

#include "winapi/display/display_events.h"

namespace {

// Browser key strings become key numbers by a chain of attempts, where the first match wins: the
// name table, function keys, the typed character, then the key's place. Typed characters precede
// places so that the user's layout decides: "a" typed at "KeyQ" gives 'A'.
struct NamedKey {
    const char* name;
    int key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Pause", kKeyPause},       {"Escape", kKeyEscape},    {"PageUp", kKeyPageUp},  {"PageDown", kKeyPageDown},
    {"Backspace", kKeyBack},    {"Tab", kKeyTab},          {"Enter", kKeyReturn},   {" ", kKeySpace},
    {"Shift", kKeyShift},       {"Control", kKeyControl},  {"Alt", kKeyAlt},        {"AltGraph", kKeyAlt},
    {"CapsLock", kKeyCapsLock}, {"End", kKeyEnd},          {"Home", kKeyHome},      {"ArrowLeft", kKeyLeft},
    {"ArrowUp", kKeyUp},        {"ArrowRight", kKeyRight}, {"ArrowDown", kKeyDown}, {"Insert", kKeyInsert},
    {"Delete", kKeyDelete},
};

// A letter or digit as Windows numbers it, or 0.
int CharacterKey(char c) {
    if (c >= 'a' && c <= 'z') return 'A' + (c - 'a');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return 0;
}

}  // namespace

int WebKeyOf(const char* key, const char* code) {
    for (const NamedKey& named : kNamedKeys) {
        if (std::strcmp(key, named.name) == 0) return named.key;
    }
    // F1 to F24: Windows numbers them on from F1.
    if (key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
        // "F12" gives 12, hence kKeyF1 + 11. Malformed numbers give 0 and, like "F25", fall
        // through to the later attempts. Testing key[2] first keeps key[3] within the string.
        const int number =
            key[2] == '\0'
                ? key[1] - '0'
                : (key[3] == '\0' && key[2] >= '0' && key[2] <= '9' ? (key[1] - '0') * 10 + key[2] - '0' : 0);
        if (number >= 1 && number <= 24) return kKeyF1 + number - 1;
    }
    // A non-ASCII letter takes several UTF-8 bytes, so it fails the one-byte test and goes on to
    // its place.
    if (key[0] != '\0' && key[1] == '\0' && CharacterKey(key[0]) != 0) return CharacterKey(key[0]);
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0') return code[3];
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == '\0') return code[5];
    return kKeyUnnamed;
}
