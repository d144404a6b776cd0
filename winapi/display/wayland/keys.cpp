// keys.cpp - see keys.h.
#include "winapi/display/wayland/keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "winapi/display/display_events.h"

// Turns a keysym into the display's key number in two steps: runs of consecutive keysyms go by
// their offset, and what is left is looked up in a fixed table, with kKeyUnnamed for a miss.
int WaylandKeyOf(uint32_t sym) {
    // Both cases of a letter give the capital's code: XKB_KEY_c and XKB_KEY_C both come to 'A' +
    // 2, 'C'.
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return 'A' + int(sym - XKB_KEY_a);
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return 'A' + int(sym - XKB_KEY_A);
    if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return '0' + int(sym - XKB_KEY_0);
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return kKeyF1 + int(sym - XKB_KEY_F1);
    // Left and right Shift, Control and Alt share one key number, so a caller can't tell the sides
    // apart.
    static const struct {
        uint32_t sym;
        int key;
    } kNamed[] = {
        {XKB_KEY_Pause, kKeyPause},   {XKB_KEY_Escape, kKeyEscape},      {XKB_KEY_Prior, kKeyPageUp},
        {XKB_KEY_Next, kKeyPageDown}, {XKB_KEY_BackSpace, kKeyBack},     {XKB_KEY_Tab, kKeyTab},
        {XKB_KEY_Return, kKeyReturn}, {XKB_KEY_space, kKeySpace},        {XKB_KEY_End, kKeyEnd},
        {XKB_KEY_Home, kKeyHome},     {XKB_KEY_Left, kKeyLeft},          {XKB_KEY_Up, kKeyUp},
        {XKB_KEY_Right, kKeyRight},   {XKB_KEY_Down, kKeyDown},          {XKB_KEY_Insert, kKeyInsert},
        {XKB_KEY_Delete, kKeyDelete}, {XKB_KEY_Caps_Lock, kKeyCapsLock}, {XKB_KEY_Shift_L, kKeyShift},
        {XKB_KEY_Shift_R, kKeyShift}, {XKB_KEY_Control_L, kKeyControl},  {XKB_KEY_Control_R, kKeyControl},
        {XKB_KEY_Alt_L, kKeyAlt},     {XKB_KEY_Alt_R, kKeyAlt},
    };
    for (const auto& named : kNamed) {
        if (named.sym == sym) return named.key;
    }
    return kKeyUnnamed;
}
