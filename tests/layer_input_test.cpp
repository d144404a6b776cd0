// The Linux Win32 layer on the off-screen display: keys, the pointer and focus as Win32's messages,
// and the ways a window closes.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/layer_window.h"
#include "tests/support/pixels.h"
#include "winapi/display/display.h"

namespace {

// Keys arrive as Win32 sends them: with Alt, and F10, as system keys; auto-repeat marked in bit 30.
TEST_F(LayerWindow, KeysBecomeKeyDownOrSystemKeyDownMessages) {
    const struct {
        int key;
        bool alt;
        UINT message;
        WPARAM code;
    } cases[] = {
        {VK_PAUSE, false, WM_KEYDOWN, 19},    {VK_ESCAPE, false, WM_KEYDOWN, 27},
        {VK_PRIOR, false, WM_KEYDOWN, 33},    {VK_NEXT, false, WM_KEYDOWN, 34},
        {'Q', false, WM_KEYDOWN, 'Q'},        {'7', false, WM_KEYDOWN, '7'},
        {VK_F1 + 4, false, WM_KEYDOWN, 0x74}, {'Q', true, WM_SYSKEYDOWN, 'Q'},
        {VK_F10, false, WM_SYSKEYDOWN, 0x79}, {kKeyUnnamed, false, WM_KEYDOWN, 0xFF},
    };
    for (const auto& c : cases) PushKey(c.key, c.alt);
    PushKey(VK_NEXT, false, true);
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
// changes, and never lost before it was gained.
TEST_F(LayerWindow, MouseAndFocusBecomeWin32Messages) {
    const auto held = [](std::initializer_list<int> buttons) {
        uint32_t bits = 0;
        for (int b : buttons) bits |= uint32_t(1) << (b - 1);
        return bits;
    };
    DisplayEvent motion;
    motion.kind = DisplayEventKind::kPointerMoved;
    motion.x = 5;
    motion.y = -3;
    motion.buttonsHeld = held({kButtonLeft, kButtonX2});
    OffscreenPushEvent(motion);
    DisplayEvent button;
    button.kind = DisplayEventKind::kButton;
    button.button = kButtonX1;
    button.pressed = true;
    button.x = 2;
    button.y = 4;
    button.buttonsHeld = held({kButtonX1});
    OffscreenPushEvent(button);
    button.button = kButtonRight;
    button.pressed = false;
    button.buttonsHeld = held({kButtonX1});
    OffscreenPushEvent(button);
    for (bool focused : {false, true, true, false}) {
        DisplayEvent focus;
        focus.kind = DisplayEventKind::kFocus;
        focus.focused = focused;
        OffscreenPushEvent(focus);
    }
    PushKey(VK_PAUSE);  // marks the end: nothing else may come before it
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } expected[] = {
        {WM_MOUSEMOVE, MK_LBUTTON | MK_XBUTTON2, LPARAM(0xFFFD0005)},
        {WM_XBUTTONDOWN, WPARAM(XBUTTON1) << 16 | MK_XBUTTON1, LPARAM(0x00040002)},
        {WM_RBUTTONUP, MK_XBUTTON1, LPARAM(0x00040002)},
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

// The display's other news, as Win32 sends it: a window the window manager resized gets WM_SIZE
// and a new image of its size, all of it to paint; a new screen size is WM_DISPLAYCHANGE; the
// pointer is where the display says, and a cursor without pixels hides it.
TEST_F(LayerWindow, ResizesScreenChangesThePointerAndTheCursorBecomeWin32s) {
    OffscreenResizeWindow(20, 10);
    OffscreenChangeScreen(1280, 720);
    PushKey(VK_PAUSE);  // marks the end
    std::vector<MSG> messages;
    for (MSG msg = Next(); msg.message != WM_KEYDOWN; msg = Next()) {
        messages.push_back(msg);
        DispatchMessageA(&msg);
    }
    const auto sized =
        std::find_if(received.begin(), received.end(), [](const Received& r) { return r.message == WM_SIZE; });
    ASSERT_NE(sized, received.end());
    EXPECT_EQ(sized->lParam, LPARAM(10 << 16 | 20));
    const auto display =
        std::find_if(messages.begin(), messages.end(), [](const MSG& m) { return m.message == WM_DISPLAYCHANGE; });
    ASSERT_NE(display, messages.end());
    EXPECT_EQ(display->lParam, LPARAM(720 << 16 | 1280));
    EXPECT_EQ(Surface()->width, 20);
    MSG paint = Next();  // after the input
    ASSERT_EQ(paint.message, unsigned(WM_PAINT));
    DispatchMessageA(&paint);
    EXPECT_EQ(lastPaintRect.right, 20) << "the whole new window is painted";
    EXPECT_EQ(lastPaintRect.bottom, 10);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);

    OffscreenSetPointer(12, 7);
    POINT at = {};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_TRUE(at.x == 12 && at.y == 7) << at.x << "," << at.y;

    // Win32's planes: AND 1 and XOR 0 leave the screen as it is, a cursor that shows nothing.
    uint8_t andPlane[4 * 32], xorPlane[4 * 32] = {};
    std::fill(std::begin(andPlane), std::end(andPlane), uint8_t(0xFF));
    HCURSOR blank = CreateCursor(nullptr, 0, 0, 32, 32, andPlane, xorPlane);
    ASSERT_NE(blank, nullptr);
    WinapiResetLayer();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Blank";
    wc.hCursor = blank;
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "Blank", "", WS_POPUP, 0, 0, 8, 6, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(OffscreenPointerHidden()) << "not before the window shows";
    ShowWindow(hwnd, SW_SHOWNORMAL);
    EXPECT_TRUE(OffscreenPointerHidden());
    WinapiResetLayer();  // the class goes before its cursor
    DestroyCursor(blank);
}

// Each way of closing goes WM_CLOSE -> default handling -> WM_DESTROY -> quit.
TEST_F(LayerWindow, WindowManagerCloseEndsTheLoop) {
    PushEvent(DisplayEventKind::kCloseAsked);
    EXPECT_EQ(RunLoop(), 3);
    EXPECT_FALSE(WinapiWindowAlive(hwnd));
    EXPECT_EQ(received.back().message, unsigned(WM_DESTROY));
}

TEST_F(LayerWindow, AltF4EndsTheLoopAndOtherAltKeysDoNot) {
    PushKey('X', true);
    PushKey(VK_F4, true);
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

// A close signal ends the process within its deadline also where the loop never comes back to
// take it (a display call blocking on a stalled server): with status 0, or killed by the signal
// where the program draws in another program's window.
TEST(CloseSignalDeadline, EndsTheProcessAsTheSignalWouldWhereTheLoopNeverTakesIt) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const struct {
        const char* name;
        bool inAnotherProgramsWindow;
    } cases[] = {{"own window", false}, {"another program's window", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto blockedForGood = [&c] {
            if (c.inAnotherProgramsWindow) DisplayNeedX11();
            WinapiInstallSignalHandlers();
            std::raise(SIGTERM);
            for (;;) pause();  // as a call that never returns
        };
        if (c.inAnotherProgramsWindow) {
            EXPECT_EXIT(blockedForGood(), testing::KilledBySignal(SIGTERM), "");
        } else {
            EXPECT_EXIT(blockedForGood(), testing::ExitedWithCode(0), "");
        }
    }
}

// What one test leaves behind must not reach the next: after the reset the class can be
// registered anew, and no quit message, timer or input is left over.
TEST_F(LayerWindow, ResetLeavesNothingForTheNextTest) {
    ASSERT_NE(SetTimer(hwnd, 768, 10, nullptr), 0u);
    PushKey(VK_PAUSE);
    PostQuitMessage(4);
    WinapiResetLayer();
    EXPECT_FALSE(WinapiWindowAlive(hwnd));
    ASSERT_NE(Open("LayerTest", RecordingProc, 8, 6, brush), nullptr) << "the class was unregistered";
    EXPECT_EQ(WinapiTimerInterval(hwnd, 768), 0u);
    received.clear();
    InvalidateRect(hwnd, nullptr, FALSE);
    MSG msg = {};
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0)) << "a quit message survived the reset";
    EXPECT_EQ(msg.message, unsigned(WM_PAINT)) << "input or a tick survived the reset";
}

// One window at a time: a second is refused, unless it is a popup, which the display shows as a
// cover of its class's colour (the screensaver's black over the other monitors) until it goes.
TEST_F(LayerWindow, OneWindowAtATimeBesideCoversAndCreationCanBeRefused) {
    EXPECT_EQ(CreateWindowExA(0, "LayerTest", "", 0, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr), nullptr);
    HWND cover =
        CreateWindowExA(0, "LayerTest", "", WS_POPUP | WS_VISIBLE, 10, 20, 4, 6, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(cover, nullptr);
    OffscreenCover covers[2];
    ASSERT_EQ(OffscreenCovers(covers, 2), 1);
    EXPECT_EQ(covers[0].colour, 0xFF0000u) << "the class brush's red";
    EXPECT_TRUE(covers[0].rect.left == 10 && covers[0].rect.top == 20 && covers[0].rect.right == 14 &&
                covers[0].rect.bottom == 26);
    EXPECT_TRUE(covers[0].shown);
    DestroyWindow(cover);
    EXPECT_EQ(OffscreenCovers(covers, 2), 0);
    EXPECT_TRUE(WinapiWindowAlive(hwnd)) << "the window stays";
}

}  // namespace
