// The web back end's keys: a keyboard event's `key` and `code` in Windows' numbering.
#include <gtest/gtest.h>

#include "winapi/display/display_events.h"
#include "winapi/display/web/keys.h"

namespace {

TEST(WebKeys, TakeWindowsNumbers) {
    const struct {
        const char* key;
        const char* code;
        int expected;
    } cases[] = {
        {"Pause", "Pause", 0x13},
        {"Escape", "Escape", 0x1B},
        {"PageUp", "PageUp", 0x21},
        {"PageDown", "PageDown", 0x22},
        {"Enter", "NumpadEnter", 0x0D},
        {" ", "Space", 0x20},
        {"q", "KeyQ", 'Q'},
        {"Q", "KeyQ", 'Q'},
        {"7", "Digit7", '7'},
        {"F1", "F1", 0x70},
        {"F5", "F5", 0x74},
        {"F10", "F10", 0x79},
        {"F24", "F24", 0x87},
        {"F25", "F25", 0xFF},
        {"Fn", "Fn", 0xFF},
        {"Alt", "AltLeft", 0x12},
        {"\xD0\xB9", "KeyQ", 'Q'},  // a Cyrillic layout's letter: the key's place
        {"\xC5\x93", "KeyQ", 'Q'},  // Alt held on a Mac: another character
        {"Dead", "Quote", 0xFF},
        {"MediaPlayPause", "MediaPlayPause", 0xFF},
        {"", "", 0xFF},
    };
    for (const auto& c : cases) EXPECT_EQ(WebKeyOf(c.key, c.code), c.expected) << c.key << " " << c.code;
}

}  // namespace
