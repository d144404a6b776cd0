// The window procedure on the Linux layer: the key state machine, ticks and painting.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "geometry/hypercube.h"
#include "host/host.h"
#include "raster/raster.h"
#include "render/render_frame.h"
#include "tests/support/test_support.h"
#include "tests/support/layer_fixture.h"
#include "tests/support/pixels.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// On each kind of window image: one surface, a ring of buffers the screen holds, and none (the
// drawing handed to the display as it is made).
class Host : public LayerFixture, public testing::WithParamInterface<OffscreenImageKind> {
protected:
    void SetUp() override {
        LayerFixture::SetUp();
        OffscreenConfigure(Setup(GetParam()));
        hostState = HostState{};
        hostState.invalidRect = RECT{0, 0, kWidth, kHeight};
        FillBitmapHeader(hostState.bitmapInfo, kWidth, kHeight);
        ASSERT_NE(Open("PavoClass", WindowProc, kWidth, kHeight), nullptr);
        ASSERT_NE(SetTimer(hwnd, kFrameTimer, kDefaultFrameIntervalMs, nullptr), 0u);
    }
    void Press(WPARAM key) { SendMessageA(hwnd, WM_KEYDOWN, key, 1); }
    UINT TimerInterval() { return WinapiTimerInterval(hwnd, kFrameTimer); }  // 0: not running

    RunFixture run{kWidth, kHeight};
};

TEST_P(Host, PauseStopsAndResumesTheTimer) {
    Press(VK_PAUSE);
    EXPECT_FALSE(hostState.animationRunning);
    EXPECT_EQ(TimerInterval(), 0u);
    Press(VK_PAUSE);
    EXPECT_TRUE(hostState.animationRunning);
    EXPECT_EQ(TimerInterval(), 20u);
}

TEST_P(Host, PageUpStopsAtZeroAndStillRestartsTheTimer) {
    for (int i = 0; i < 25; ++i) Press(VK_PRIOR);
    EXPECT_EQ(hostState.timerInterval, 0);
    EXPECT_EQ(TimerInterval(), 10u) << "interval 0 is passed on; the system raises it";
    KillTimer(hwnd, kFrameTimer);
    Press(VK_PRIOR);
    EXPECT_EQ(hostState.timerInterval, 0);
    EXPECT_EQ(TimerInterval(), 10u);
    Press(VK_NEXT);
    EXPECT_EQ(hostState.timerInterval, 1);
}

// Page Down during a pause runs the animation again while the flag still says paused; the next
// Pause sets the timer again and the flag, the one after stops it.
TEST_P(Host, PageDownDuringPauseRunsWhileTheFlagStaysFalse) {
    Press(VK_PAUSE);
    Press(VK_NEXT);
    EXPECT_EQ(hostState.timerInterval, 21);
    EXPECT_EQ(TimerInterval(), 21u);
    EXPECT_FALSE(hostState.animationRunning);
    Press(VK_PAUSE);
    EXPECT_EQ(TimerInterval(), 21u);
    EXPECT_TRUE(hostState.animationRunning);
    Press(VK_PAUSE);
    EXPECT_EQ(TimerInterval(), 0u);
    EXPECT_FALSE(hostState.animationRunning);
}

TEST_P(Host, OtherKeysDoNothing) {
    for (WPARAM key : {WPARAM('A'), WPARAM(VK_SPACE), WPARAM(VK_F4), WPARAM(VK_RETURN), WPARAM(VK_MENU)}) {
        Press(key);
    }
    EXPECT_TRUE(hostState.animationRunning);
    EXPECT_EQ(hostState.timerInterval, 20);
    EXPECT_EQ(TimerInterval(), 20u);
    EXPECT_TRUE(WinapiWindowAlive(hwnd));
}

TEST_P(Host, EscapeWhilePausedEndsTheLoopLikeWhileRunning) {
    Press(VK_PAUSE);
    Press(VK_ESCAPE);
    EXPECT_FALSE(WinapiWindowAlive(hwnd));
    EXPECT_EQ(RunLoop(), 0);
}

// Paints copy only what each frame changed, and only that reaches the screen; the screen must
// still show every frame exactly, also across an erased background in the middle.
TEST_P(Host, EveryPaintLeavesTheWindowShowingExactlyTheFrame) {
    for (int frame = 1; frame <= 120; ++frame) {
        if (frame == 50) InvalidateRect(hwnd, nullptr, TRUE);
        SendMessageA(hwnd, WM_TIMER, kFrameTimer, 0);
        MSG msg = {};
        ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
        ASSERT_EQ(msg.message, unsigned(WM_PAINT));
        DispatchMessageA(&msg);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t expected = ScreenXrgb(run.pixels.data(), frameBuffer.rowLength, kHeight, x, y);
                ASSERT_EQ(ShownPixel(x, y), expected) << "frame " << frame << " pixel " << x << "," << y;
            }
        }
    }
}

TEST_P(Host, ATickRepaintsTheWholeWindowWithOneFrameAndOneAdvance) {
    SendMessageA(hwnd, WM_TIMER, kFrameTimer, 0);
    MSG msg = {};
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    ASSERT_EQ(msg.message, unsigned(WM_PAINT));
    DispatchMessageA(&msg);
    EXPECT_EQ(hypercube.angle[1], kAngleStep[1]) << "one painted frame, one advance";

    // The window shows frame 1, unscaled, top line of the screen = top row of the buffer.
    std::vector<uint8_t> frame1 = run.pixels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t expected = ScreenXrgb(frame1.data(), frameBuffer.rowLength, kHeight, x, y);
            ASSERT_EQ(ShownPixel(x, y), expected) << x << "," << y;
        }
    }
}

// Nobody can see the window: the ticks go on (a second apart once a paint waits), but nothing
// is painted or presented and the figure stands where it was; seen again, the paint comes at
// once, of the very next frame, and the screen shows it exactly (also where the paint copies
// only what changed).
TEST_P(Host, AWindowNobodyCanSeeIsNotPaintedAndSeenAgainShowsTheNextFrame) {
    MSG msg = {};
    const auto next = [&msg] {
        EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
        DispatchMessageA(&msg);
        return msg.message;
    };
    SendMessageA(hwnd, WM_TIMER, kFrameTimer, 0);
    ASSERT_EQ(next(), unsigned(WM_PAINT));  // frame 1
    const int presentsSeen = WinapiPresented().presents;
    OffscreenSetWindowSeen(false);
    for (int tick = 0; tick < 2; ++tick) ASSERT_EQ(next(), unsigned(WM_TIMER)) << "tick " << tick;
    EXPECT_EQ(WinapiPresented().presents, presentsSeen) << "nothing reaches a screen nobody sees";
    EXPECT_EQ(hypercube.angle[1], kAngleStep[1]) << "the figure stands while unseen";

    OffscreenSetWindowSeen(true);
    ASSERT_EQ(next(), unsigned(WM_PAINT)) << "seen again, the paint waiting is the next message";
    EXPECT_EQ(hypercube.angle[1], 2 * kAngleStep[1]);
    EXPECT_GT(WinapiPresented().presents, presentsSeen);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t expected = ScreenXrgb(run.pixels.data(), frameBuffer.rowLength, kHeight, x, y);
            ASSERT_EQ(ShownPixel(x, y), expected) << x << "," << y;
        }
    }
}

// The screensaver and the pointer as two monitors change places. The system may change the
// pointer's coordinates and the virtual screen's origin one after the other (Wine, as the primary
// swaps): a look between the two sees a move no one made, and the next look finds the pointer
// where it was. A move of the user's is still away at the next look, and ends the saver.
TEST_P(Host, OnlyAMoveThatStaysEndsTheScreensaverNotASwapOfThePrimary) {
    OffscreenSetup setup = Setup(GetParam());
    setup.screen = {1024, 768};
    setup.others[0] = DisplayRect{1024, 0, 2048, 768};
    setup.otherCount = 1;
    OffscreenConfigure(setup);
    hostState.mode = RunMode::kScreensaver;
    hostState.mainWindow = hwnd;
    OffscreenSetPointer(500, 400);
    TakePointerAtStart();
    const auto move = [this](int x, int y) {
        OffscreenSetPointer(x, y);
        SendMessageA(hwnd, WM_MOUSEMOVE, 0, static_cast<LPARAM>(uint32_t(uint16_t(y)) << 16 | uint16_t(x)));
    };
    const auto tickAfter = [this](int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        SendMessageA(hwnd, WM_TIMER, kFrameTimer, 0);
    };

    // The other monitor becomes the primary: first the pointer's coordinates, then the origin.
    move(500 - 1024, 400);
    EXPECT_TRUE(WinapiWindowAlive(hwnd)) << "a look between the two changes ended it";
    setup.others[0] = DisplayRect{-1024, 0, 0, 768};
    OffscreenConfigure(setup);
    tickAfter(int(kMoveConfirmMs) + 20);
    EXPECT_TRUE(WinapiWindowAlive(hwnd)) << "the pointer is where it was";

    // The start itself taken across a change (the pointer's new coordinates, the old origin):
    // every later look sees it a monitor's step away, which no hand made.
    setup.others[0] = DisplayRect{1024, 0, 2048, 768};
    OffscreenConfigure(setup);
    OffscreenSetPointer(500 - 1024, 400);
    TakePointerAtStart();
    setup.others[0] = DisplayRect{-1024, 0, 0, 768};
    OffscreenConfigure(setup);
    move(500 - 1024, 401);
    tickAfter(int(kMoveConfirmMs) + 20);
    EXPECT_TRUE(WinapiWindowAlive(hwnd)) << "a start taken across a change ended it";

    // The user's move: still away a moment later.
    move(500 - 1024 + 60, 400);
    EXPECT_TRUE(WinapiWindowAlive(hwnd));
    tickAfter(int(kMoveConfirmMs) + 20);
    EXPECT_FALSE(WinapiWindowAlive(hwnd)) << "a move that stayed did not end it";
}

// Only the loss of what this run's window had ends the screensaver: a deactivation that comes
// before the window was activated (the window a restart closed) does not.
TEST_P(Host, TheScreensaverEndsOnlyOnALossOfItsOwnActivation) {
    hostState.mode = RunMode::kScreensaver;
    hostState.mainWindow = hwnd;
    ClearRunEnd();
    SendMessageA(hwnd, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(WinapiWindowAlive(hwnd)) << "a deactivation of the window before ended it";
    SendMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(WinapiWindowAlive(hwnd));
    SendMessageA(hwnd, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(WinapiWindowAlive(hwnd)) << "another program taking over did not end it";
}

// A new resolution starts the animation over at its size: the window closes, and the loop ends
// for the run to begin again. The same size, said again, changes nothing.
TEST_P(Host, ANewScreenSizeEndsTheRunToStartOverAndTheSameSizeDoesNot) {
    OffscreenChangeScreen(kWidth, kHeight);
    for (MSG msg = {}; GetMessageA(&msg, nullptr, 0, 0);) {
        DispatchMessageA(&msg);
        if (msg.message == WM_DISPLAYCHANGE) break;
    }
    EXPECT_TRUE(WinapiWindowAlive(hwnd));
    EXPECT_FALSE(hostState.restartAtNewSize);
    OffscreenChangeScreen(kWidth + 32, kHeight);
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_FALSE(WinapiWindowAlive(hwnd));
    EXPECT_TRUE(hostState.restartAtNewSize);
}

std::string KindName(const testing::TestParamInfo<OffscreenImageKind>& kind) {
    const char* const names[] = {"Surface", "BufferRing", "NoImage"};
    return names[static_cast<int>(kind.param)];
}

INSTANTIATE_TEST_SUITE_P(OnEachImageKind, Host,
                         testing::Values(OffscreenImageKind::kSurface, OffscreenImageKind::kBufferRing,
                                         OffscreenImageKind::kNoImage),
                         KindName);

}  // namespace
