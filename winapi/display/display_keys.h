// display_keys.h - how the display names keys and pointer buttons: Windows' numbering, the one
// every caller of the display already speaks.
#pragma once

// Windows' virtual keys: letters and digits as their upper-case character codes.
enum DisplayKey : int {
    kKeyUnnamed = 0xFF,  // a key without a name here
    kKeyBack = 0x08,
    kKeyTab = 0x09,
    kKeyReturn = 0x0D,
    kKeyShift = 0x10,
    kKeyControl = 0x11,
    kKeyAlt = 0x12,
    kKeyPause = 0x13,
    kKeyCapsLock = 0x14,
    kKeyEscape = 0x1B,
    kKeySpace = 0x20,
    kKeyPageUp = 0x21,
    kKeyPageDown = 0x22,
    kKeyEnd = 0x23,
    kKeyHome = 0x24,
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyInsert = 0x2D,
    kKeyDelete = 0x2E,
    kKeyF1 = 0x70,
    kKeyF10 = 0x79,
};

// Pointer buttons, as bits of DisplayEvent::buttonsHeld.
enum DisplayButton : int {
    kButtonLeft = 1,
    kButtonMiddle = 2,
    kButtonRight = 3,
    kButtonX1 = 4,
    kButtonX2 = 5,
};
