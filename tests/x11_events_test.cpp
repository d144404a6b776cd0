// The X11 back end's reading of SDL's events: keys in Windows' numbering, and which events are
// the window's to report.
#include <gtest/gtest.h>

#include "winapi/display/x11/sdl_events.h"

namespace {

// Each pair is an SDL keycode and the Windows number expected for it. SDL's code for a letter is
// its lower-case character, so Q arrives as 0x71, which Windows gives to F2; it has to become
// 0x51. Function keys run on from 0x70, so F24 is 0x70 + 23 = 0x87, though SDL's own codes jump
// between F12 and F13. Left and right modifiers share one number, and a key with no number here
// gives 0xFF.
TEST(X11Events, KeysTakeWindowsNumbers) {
    const struct {
        SDL_Keycode key;
        int expected;
    } cases[] = {
        {SDLK_PAUSE, 0x13}, {SDLK_ESCAPE, 0x1B}, {SDLK_PAGEUP, 0x21}, {SDLK_PAGEDOWN, 0x22},  {SDLK_q, 'Q'},
        {SDLK_a, 'A'},      {SDLK_z, 'Z'},       {SDLK_7, '7'},       {SDLK_F1, 0x70},        {SDLK_F5, 0x74},
        {SDLK_F10, 0x79},   {SDLK_F12, 0x7B},    {SDLK_RETURN, 0x0D}, {SDLK_SPACE, 0x20},     {SDLK_LALT, 0x12},
        {SDLK_RCTRL, 0x11}, {SDLK_RSHIFT, 0x10}, {SDLK_DELETE, 0x2E}, {SDLK_AUDIOPLAY, 0xFF}, {SDLK_F13, 0x7C},
        {SDLK_F24, 0x87},
    };
    for (const auto& c : cases) EXPECT_EQ(X11KeyOf(c.key), c.expected) << SDL_GetKeyName(c.key);
}

// The negative y stands for a pointer above the window's top edge, so the sign has to survive the
// translation. Two buttons are held, to show that the whole mask is carried over.
SDL_Event Motion(Uint32 window, Uint32 which = 0) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window;
    event.motion.which = which;
    event.motion.x = 5;
    event.motion.y = -3;
    event.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_X2MASK;
    return event;
}

SDL_Event Button(Uint32 window, Uint32 type, Uint8 button, Uint32 which = 0) {
    SDL_Event event = {};
    event.type = type;
    event.button.windowID = window;
    event.button.which = which;
    event.button.button = button;
    // SDL states the press twice, in the type and in this field; both are kept in agreement.
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = 2;
    event.button.y = 4;
    return event;
}

SDL_Event WindowEvent(Uint32 window, Uint8 which) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window;
    event.window.event = which;
    return event;
}

// The window id is left at 0, so the key cases below also show that a key is reported without
// matching the window.
SDL_Event Key(SDL_Keycode key, Uint16 mod, bool repeat) {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

// The window's own events are reported with SDL's numbers and masks, which are the display's;
// other windows', touches' and those before any window are not; keys always are.
TEST(X11Events, OnlyTheWindowsEventsAreReported) {
    constexpr Uint32 kOurs = 7;
    const struct {
        const char* name;
        SDL_Event sdl;
        Uint32 window;
        // Where this is false the kind beside it is only a filler and is not compared.
        bool reported;
        DisplayEventKind kind;
    } cases[] = {
        {"motion", Motion(kOurs), kOurs, true, DisplayEventKind::kPointerMoved},
        {"motion over another window", Motion(kOurs + 1), kOurs, false, {}},
        {"a touch", Motion(kOurs, SDL_TOUCH_MOUSEID), kOurs, false, {}},
        {"motion with no window open", Motion(0), 0, false, {}},
        {"a button", Button(kOurs, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1), kOurs, true, DisplayEventKind::kButton},
        {"a touch's button", Button(kOurs, SDL_MOUSEBUTTONUP, 1, SDL_TOUCH_MOUSEID), kOurs, false, {}},
        {"focus", WindowEvent(kOurs, SDL_WINDOWEVENT_FOCUS_GAINED), kOurs, true, DisplayEventKind::kFocus},
        {"another's focus", WindowEvent(kOurs + 1, SDL_WINDOWEVENT_FOCUS_LOST), kOurs, false, {}},
        {"exposed", WindowEvent(kOurs, SDL_WINDOWEVENT_EXPOSED), kOurs, true, DisplayEventKind::kExposed},
        {"close", WindowEvent(kOurs, SDL_WINDOWEVENT_CLOSE), kOurs, true, DisplayEventKind::kCloseAsked},
        {"a new size: the back end's", WindowEvent(kOurs, SDL_WINDOWEVENT_SIZE_CHANGED), kOurs, false, {}},
        {"a key", Key(SDLK_q, KMOD_LALT, true), kOurs, true, DisplayEventKind::kKeyDown},
        {"a key before the window", Key(SDLK_PAUSE, KMOD_NONE, false), 0, true, DisplayEventKind::kKeyDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh event for each case, so a kind left by an earlier one cannot satisfy the check.
        DisplayEvent event;
        ASSERT_EQ(DisplayEventOfSdl(c.sdl, c.window, SDL_BUTTON_X1MASK, event), c.reported);
        if (c.reported) {
            EXPECT_EQ(event.kind, c.kind);
        }
    }
    DisplayEvent event;
    // The mask passed in is 0, so the buttons expected below can only come from the motion's own
    // state: 1 | 16 = 17.
    ASSERT_TRUE(DisplayEventOfSdl(Motion(kOurs), kOurs, 0, event));
    EXPECT_TRUE(event.x == 5 && event.y == -3);
    EXPECT_EQ(event.buttonsHeld, (1u << (kButtonLeft - 1)) | (1u << (kButtonX2 - 1)));
    // A button event names just the button that changed, so the held ones come from the mask
    // passed in: X1 is button 4, giving 1 << 3 = 8.
    ASSERT_TRUE(DisplayEventOfSdl(Button(kOurs, SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), kOurs, SDL_BUTTON_X1MASK, event));
    EXPECT_EQ(event.button, kButtonRight);
    EXPECT_FALSE(event.pressed);
    EXPECT_EQ(event.buttonsHeld, 1u << (kButtonX1 - 1)) << "the buttons held after the change";
    ASSERT_TRUE(DisplayEventOfSdl(WindowEvent(kOurs, SDL_WINDOWEVENT_FOCUS_LOST), kOurs, 0, event));
    EXPECT_FALSE(event.focused);
    ASSERT_TRUE(DisplayEventOfSdl(Key(SDLK_q, KMOD_LALT, true), kOurs, 0, event));
    EXPECT_TRUE(event.key == 'Q' && event.alt && event.repeat);
}

}  // namespace
