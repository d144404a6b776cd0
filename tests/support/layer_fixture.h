// layer_fixture.h - a window of the Linux Win32 layer on SDL's dummy video driver, for tests
// that need no X server: SDL events are pushed by hand and the window image read back directly.
// Every test starts from the layer's start state: the fixture resets it after each test.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "winapi/winapi_layer.h"

class LayerFixture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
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

    // The window image's pixel (x, y) from the top-left, as 0x00RRGGBB.
    uint32_t ImagePixel(int x, int y) {
        const DisplayImage* s = Surface();
        const uint32_t* row = reinterpret_cast<const uint32_t*>(s->pixels + y * s->pitch);
        return row[x] & 0xFFFFFFu;
    }

    void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE, bool repeat = false) {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.windowID = SDL_GetWindowID(WinapiSdlWindow(hwnd));
        event.key.state = SDL_PRESSED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }

    void PushWindowEvent(Uint8 which) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(WinapiSdlWindow(hwnd));
        event.window.event = which;
        SDL_PushEvent(&event);
    }

    // Runs the message loop until it ends; returns WM_QUIT's exit code.
    static int RunLoop() {
        MSG msg = {};
        while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
        return static_cast<int>(msg.wParam);
    }

    HWND hwnd = nullptr;
};
