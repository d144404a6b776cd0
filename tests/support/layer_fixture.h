// layer_fixture.h - a window of the Linux Win32 layer on the off-screen display, for tests that
// need no display server: its input is pushed by hand, and the window image and what the screen
// shows are read back directly. Every test starts from the layer's start state, with the
// display set up as `Setup` says: the fixture resets both after each test.
#pragma once

#include <gtest/gtest.h>

#include "winapi/display/offscreen/offscreen.h"
#include "winapi/winapi_layer.h"

class LayerFixture : public testing::Test {
protected:
    // The display the test's window is on; a test changes it before it opens its window.
    static OffscreenSetup Setup(OffscreenImageKind image = OffscreenImageKind::kSurface) {
        OffscreenSetup setup;
        setup.image = image;
        return setup;
    }

    void SetUp() override {
        DisplayUseOffscreen();
        OffscreenConfigure(Setup());
    }
    void TearDown() override { WinapiResetLayer(); }

    // Registers the class (unless this test already has) and creates a width x height popup
    // window with `proc`.
    HWND Open(const char* className, WNDPROC proc, int width, int height, HBRUSH brush = nullptr) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = className;
        wc.hbrBackground = brush;
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, className, "", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        return hwnd;
    }

    // Starts the test over from the layer's start state with a window of another size.
    HWND Reopen(const char* className, WNDPROC proc, int width, int height, HBRUSH brush = nullptr) {
        WinapiResetLayer();
        return Open(className, proc, width, height, brush);
    }

    const DisplayImage* Surface() { return WinapiWindowImage(hwnd); }

    // The window image's pixel (x, y) from the top-left, as 0x00RRGGBB. A lookup begins a
    // paint: on a ring of buffers, what the screen shows is ShownPixel's.
    uint32_t ImagePixel(int x, int y) {
        const DisplayImage* s = Surface();
        const uint32_t* row = reinterpret_cast<const uint32_t*>(s->pixels + y * s->pitch);
        return row[x] & 0xFFFFFFu;
    }

    // What the screen shows at (x, y), as 0x00RRGGBB: the image as it was last presented.
    static uint32_t ShownPixel(int x, int y) { return OffscreenShownPixel(x, y); }

    // A key in Windows' numbering, as the display reports it.
    static void PushKey(int key, bool alt = false, bool repeat = false) {
        DisplayEvent event;
        event.kind = DisplayEventKind::kKeyDown;
        event.key = key;
        event.alt = alt;
        event.repeat = repeat;
        OffscreenPushEvent(event);
    }

    static void PushEvent(DisplayEventKind kind) {
        DisplayEvent event;
        event.kind = kind;
        OffscreenPushEvent(event);
    }

    // Runs the message loop until it ends; returns WM_QUIT's exit code.
    static int RunLoop() {
        MSG msg = {};
        while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
        return static_cast<int>(msg.wParam);
    }

    HWND hwnd = nullptr;
};
