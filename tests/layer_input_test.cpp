// The Linux Win32 layer on SDL's dummy driver: keys, the pointer and focus as Win32's messages,
// and the ways a window closes.
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "tests/layer_window.h"
#include "tests/support/pixels.h"

namespace {

TEST_F(LayerWindow, KeysBecomeVirtualKeyCodes) {
    const struct {
        SDL_Keycode key;
        Uint16 mod;
        UINT message;
        WPARAM code;
    } cases[] = {
        {SDLK_PAUSE, KMOD_NONE, WM_KEYDOWN, 19},    {SDLK_ESCAPE, KMOD_NONE, WM_KEYDOWN, 27},
        {SDLK_PAGEUP, KMOD_NONE, WM_KEYDOWN, 33},   {SDLK_PAGEDOWN, KMOD_NONE, WM_KEYDOWN, 34},
        {SDLK_q, KMOD_NONE, WM_KEYDOWN, 'Q'},       {SDLK_7, KMOD_NONE, WM_KEYDOWN, '7'},
        {SDLK_F5, KMOD_NONE, WM_KEYDOWN, 0x74},     {SDLK_q, KMOD_LALT, WM_SYSKEYDOWN, 'Q'},
        {SDLK_F10, KMOD_NONE, WM_SYSKEYDOWN, 0x79}, {SDLK_AUDIOPLAY, KMOD_NONE, WM_KEYDOWN, 0xFF},
    };
    for (const auto& c : cases) PushKey(c.key, c.mod);
    PushKey(SDLK_PAGEDOWN, KMOD_NONE, true);
    for (const auto& c : cases) {
        const MSG msg = Next();
        EXPECT_EQ(msg.message, c.message) << c.code;
        EXPECT_EQ(msg.wParam, c.code);
        EXPECT_EQ((msg.lParam >> 30) & 1, 0);
    }
    const MSG repeat = Next();
    EXPECT_EQ(repeat.wParam, unsigned(VK_NEXT));
    EXPECT_EQ((repeat.lParam >> 30) & 1, 1) << "auto-repeat is marked as Win32 marks it";
}

// The pointer and the focus arrive as Win32 sends them: client coordinates packed as signed words,
// the buttons held as MK_ flags, the X button's number in the high word; activation only when it
// changes, and never lost before it was gained. Events of other windows and of touch are not ours.
TEST_F(LayerWindow, MouseAndFocusBecomeWin32Messages) {
    const Uint32 ours = SDL_GetWindowID(WinapiSdlWindow(hwnd));
    auto push = [](const SDL_Event& event) {
        SDL_Event copy = event;
        SDL_PushEvent(&copy);
    };
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = ours;
    motion.motion.x = 5;
    motion.motion.y = -3;
    motion.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_X2MASK;
    push(motion);
    SDL_Event button = {};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.windowID = ours;
    button.button.state = SDL_PRESSED;
    button.button.button = SDL_BUTTON_X1;
    button.button.x = 2;
    button.button.y = 4;
    push(button);
    button.type = SDL_MOUSEBUTTONUP;
    button.button.state = SDL_RELEASED;
    button.button.button = SDL_BUTTON_RIGHT;
    push(button);
    SDL_Event elsewhere = motion;
    elsewhere.motion.windowID = ours + 1;
    push(elsewhere);
    SDL_Event touch = motion;
    touch.motion.which = SDL_TOUCH_MOUSEID;
    push(touch);
    for (Uint8 focus : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_GAINED,
                        SDL_WINDOWEVENT_FOCUS_LOST}) {
        PushWindowEvent(focus);
    }
    PushKey(SDLK_PAUSE);  // marks the end: nothing else may come before it
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } expected[] = {
        {WM_MOUSEMOVE, MK_LBUTTON | MK_XBUTTON2, LPARAM(0xFFFD0005)},
        {WM_XBUTTONDOWN, WPARAM(XBUTTON1) << 16, LPARAM(0x00040002)},
        {WM_RBUTTONUP, 0, LPARAM(0x00040002)},
        {WM_ACTIVATEAPP, TRUE, 0},
        {WM_ACTIVATEAPP, FALSE, 0},
        {WM_KEYDOWN, VK_PAUSE, 1},
    };
    for (const auto& e : expected) {
        const MSG msg = Next();
        EXPECT_EQ(msg.message, e.message);
        EXPECT_EQ(msg.wParam, e.wParam) << msg.message;
        EXPECT_EQ(msg.lParam, e.lParam) << msg.message;
    }
}

// Each way of closing goes WM_CLOSE -> default handling -> WM_DESTROY -> quit.
TEST_F(LayerWindow, WindowManagerCloseEndsTheLoop) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(RunLoop(), 3);
    EXPECT_EQ(WinapiSdlWindow(hwnd), nullptr);
    EXPECT_EQ(received.back().message, unsigned(WM_DESTROY));
}

TEST_F(LayerWindow, AltF4EndsTheLoopAndOtherAltKeysDoNot) {
    PushKey(SDLK_x, KMOD_LALT);
    PushKey(SDLK_F4, KMOD_RALT);
    EXPECT_EQ(RunLoop(), 3);
    std::vector<UINT> messages;
    for (const Received& r : received) messages.push_back(r.message);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_CREATE, WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_CLOSE, WM_DESTROY}));
}

TEST_F(LayerWindow, TerminationSignalsCloseTheWindow) {
    WinapiInstallSignalHandlers();
    for (int signal : {SIGTERM, SIGINT}) {
        received.clear();
        std::raise(signal);
        EXPECT_EQ(RunLoop(), 3) << signal;
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[0].message, unsigned(WM_CLOSE));
        ASSERT_NE(Open("LayerTest", RecordingProc, 8, 6, brush), nullptr);
    }
}

// What one test leaves behind must not reach the next: after the reset the class can be
// registered anew, and no quit message, timer or input is left over.
TEST_F(LayerWindow, ResetLeavesNothingForTheNextTest) {
    ASSERT_NE(SetTimer(hwnd, 768, 10, nullptr), 0u);
    PushKey(SDLK_PAUSE);
    PostQuitMessage(4);
    WinapiResetLayer();
    EXPECT_EQ(WinapiSdlWindow(hwnd), nullptr);
    ASSERT_NE(Open("LayerTest", RecordingProc, 8, 6, brush), nullptr) << "the class was unregistered";
    EXPECT_EQ(WinapiTimerInterval(hwnd, 768), 0u);
    received.clear();
    InvalidateRect(hwnd, nullptr, FALSE);
    MSG msg = {};
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0)) << "a quit message survived the reset";
    EXPECT_EQ(msg.message, unsigned(WM_PAINT)) << "input or a tick survived the reset";
}

TEST_F(LayerWindow, OneWindowAtATimeAndCreationCanBeRefused) {
    EXPECT_EQ(CreateWindowExA(0, "LayerTest", "", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
