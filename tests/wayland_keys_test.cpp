// The Wayland back end's keys: xkbcommon's keysyms in Windows' numbering, as X11's and the page's.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "winapi/display/wayland/keys.h"

namespace {

// Letters map to their capital whichever case the keysym has, since Windows numbers the key and
// not the character: XKB_KEY_a gives 'A'.
TEST(WaylandKeys, TakeWindowsNumbers) {
    const struct {
        uint32_t keysym;
        // 0xFF is expected for keysyms without a number of their own here, such as a dead accent
        // or a Cyrillic letter. The function keys run on from F1 at 0x70 to F24 at 0x70 + 23 =
        // 0x87, and F25 already falls to 0xFF.
        int expected;
    } cases[] = {
        {XKB_KEY_Pause, 0x13},
        {XKB_KEY_Escape, 0x1B},
        {XKB_KEY_Prior, 0x21},
        {XKB_KEY_Next, 0x22},
        {XKB_KEY_Return, 0x0D},
        {XKB_KEY_space, 0x20},
        {XKB_KEY_a, 'A'},
        {XKB_KEY_Q, 'Q'},
        {XKB_KEY_z, 'Z'},
        {XKB_KEY_0, '0'},
        {XKB_KEY_9, '9'},
        {XKB_KEY_F1, 0x70},
        {XKB_KEY_F10, 0x79},
        {XKB_KEY_F12, 0x7B},
        {XKB_KEY_F13, 0x7C},
        {XKB_KEY_F24, 0x87},
        {XKB_KEY_F25, 0xFF},
        {XKB_KEY_Alt_L, 0x12},
        {XKB_KEY_Alt_R, 0x12},
        {XKB_KEY_Control_R, 0x11},
        {XKB_KEY_Shift_L, 0x10},
        {XKB_KEY_Caps_Lock, 0x14},
        {XKB_KEY_BackSpace, 0x08},
        {XKB_KEY_Tab, 0x09},
        {XKB_KEY_Home, 0x24},
        {XKB_KEY_End, 0x23},
        {XKB_KEY_Left, 0x25},
        {XKB_KEY_Down, 0x28},
        {XKB_KEY_Insert, 0x2D},
        {XKB_KEY_Delete, 0x2E},
        {XKB_KEY_Cyrillic_ka, 0xFF},
        {XKB_KEY_dead_acute, 0xFF},
        {XKB_KEY_XF86AudioPlay, 0xFF},
        {XKB_KEY_NoSymbol, 0xFF},
    };
    // Prints the failing keysym in hex, the form xkbcommon's header lists them in.
    for (const auto& c : cases) EXPECT_EQ(WaylandKeyOf(c.keysym), c.expected) << std::hex << c.keysym;
}

}  // namespace
