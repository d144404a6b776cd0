// layer_window.h - one window of the Linux Win32 layer for its tests, on the off-screen display:
// a window procedure that records the messages it is sent and paints a given image.
#pragma once

#include <vector>

#include "host/host.h"
#include "tests/support/layer_fixture.h"

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Received> received;
inline RECT lastPaintRect = {};
inline BOOL lastPaintErase = FALSE;
inline const void* imageToPaint = nullptr;  // when set, WM_PAINT copies this image (imageInfo)
inline BITMAPINFO imageInfo = {};

// Records what it is sent; paints by copying imageToPaint, if any, to the window's top-left.
inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back({message, wParam, lParam});
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        lastPaintRect = paint.rcPaint;
        lastPaintErase = paint.fErase;
        if (imageToPaint != nullptr) {
            const int w = imageInfo.bmiHeader.biWidth, h = imageInfo.bmiHeader.biHeight;
            StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, imageToPaint, &imageInfo, DIB_RGB_COLORS, SRCCOPY);
        }
        EndPaint(hwnd, &paint);
        return 0;
    }
    if (message == WM_DESTROY) PostQuitMessage(3);
    return message == WM_CREATE ? 0 : DefWindowProcA(hwnd, message, wParam, lParam);
}

inline BITMAPINFO Header24(int width, int height) {
    BITMAPINFO info;
    FillBitmapHeader(info, width, height);  // as the host describes its frame buffer
    return info;
}

class LayerWindow : public LayerFixture {
protected:
    void SetUp() override {
        LayerFixture::SetUp();
        received.clear();
        imageToPaint = nullptr;
        ASSERT_NE(Open("LayerTest", RecordingProc, 8, 6, brush), nullptr);
    }
    void TearDown() override {
        LayerFixture::TearDown();  // the class goes, so its brush may
        DeleteObject(brush);
    }
    MSG Next() {
        MSG msg = {};
        GetMessageA(&msg, nullptr, 0, 0);
        return msg;
    }
    HBRUSH brush = CreateSolidBrush(0x000000FF);  // red: COLORREF is 0x00BBGGRR
};
