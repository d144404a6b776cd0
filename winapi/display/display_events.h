// display_events.h - what the display has to say (DisplayNextEvent): input and changes, its keys
// and pointer buttons in Windows' numbering, the one every caller of the display already speaks.
#pragma once

#include <cstdint>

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

// The keys the program acts on: Pause, Page Up, Page Down and Esc. A back end whose keys pass
// through another program first (the page's, through the browser) keeps these from it.
constexpr int kProgramKeys[] = {kKeyPause, kKeyPageUp, kKeyPageDown, kKeyEscape};

constexpr bool IsProgramKey(int key) {
    for (const int programKey : kProgramKeys) {
        if (key == programKey) return true;
    }
    return false;
}

// Pointer buttons, as bits of DisplayEvent::buttonsHeld.
enum DisplayButton : int {
    kButtonLeft = 1,
    kButtonMiddle = 2,
    kButtonRight = 3,
    kButtonX1 = 4,
    kButtonX2 = 5,
};

enum class DisplayEventKind {
    kKeyDown,        // key, alt, repeat
    kPointerMoved,   // x, y, buttonsHeld
    kButton,         // button, pressed, x, y, buttonsHeld (after the change)
    kFocus,          // focused: the window has the keyboard focus, or lost it
    kExposed,        // the screen lost what the window showed: present it again
    kResized,        // width, height: the window, in device pixels; its image is resized already
    kCloseAsked,     // the window manager's close
    kScreenChanged,  // width, height: the primary screen's new size in device pixels
    kWindowGone,     // another client destroyed the window, or the one drawn into
};

struct DisplayEvent {
    DisplayEventKind kind = DisplayEventKind::kExposed;
    int key = kKeyUnnamed;
    bool alt = false;
    bool repeat = false;
    int x = 0;  // in the window's device pixels
    int y = 0;
    int button = 0;
    bool pressed = false;
    uint32_t buttonsHeld = 0;  // bit (button - 1) for each button held
    bool focused = false;
    int width = 0;
    int height = 0;
};
