// The Linux Win32 layer on the off-screen display: message order, timers, painting and the bitmap
// copy (its input and the ways a window closes are layer_input_test.cpp's).
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "tests/layer_window.h"
#include "tests/support/pixels.h"

namespace {

TEST_F(LayerWindow, HandsOutPostedThenInputThenPaintThenTimer) {
    ShowWindow(hwnd, SW_SHOWNORMAL);  // leaves the window invalid
    ASSERT_NE(SetTimer(hwnd, 5, 10, nullptr), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    PushKey(VK_PAUSE);
    PostQuitMessage(9);

    MSG msg = {};
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, unsigned(WM_QUIT));
    EXPECT_EQ(msg.wParam, 9u);
    msg = Next();
    EXPECT_EQ(msg.message, unsigned(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, unsigned(VK_PAUSE));
    msg = Next();
    EXPECT_EQ(msg.message, unsigned(WM_PAINT));
    DispatchMessageA(&msg);  // validates
    msg = Next();
    EXPECT_EQ(msg.message, unsigned(WM_TIMER));
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(msg.hwnd, hwnd);
}

TEST_F(LayerWindow, MissedTimerPeriodsCoalesceIntoOneTick) {
    ASSERT_NE(SetTimer(hwnd, 1, 10, nullptr), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));  // a dozen periods
    using Clock = std::chrono::steady_clock;
    EXPECT_EQ(Next().message, unsigned(WM_TIMER));
    const Clock::time_point first = Clock::now();
    EXPECT_EQ(Next().message, unsigned(WM_TIMER));
    // Queued ticks would come back to back; one pending tick means waiting for the next period.
    EXPECT_GE(Clock::now() - first, std::chrono::milliseconds(4));
}

TEST_F(LayerWindow, SetTimerRestartsRaisesShortIntervalsAndKillIsHarmlessTwice) {
    ASSERT_EQ(SetTimer(hwnd, 768, 50, nullptr), 768u);
    EXPECT_EQ(WinapiTimerInterval(hwnd, 768), 50u);
    SetTimer(hwnd, 768, 21, nullptr);
    EXPECT_EQ(WinapiTimerInterval(hwnd, 768), 21u);
    SetTimer(hwnd, 768, 0, nullptr);
    EXPECT_EQ(WinapiTimerInterval(hwnd, 768), 10u);
    EXPECT_TRUE(KillTimer(hwnd, 768));
    EXPECT_FALSE(KillTimer(hwnd, 768));
    EXPECT_EQ(WinapiTimerInterval(hwnd, 768), 0u);
    EXPECT_EQ(SetTimer(hwnd, 1, 10, [](HWND, UINT, UINT_PTR, DWORD) {}), 0u)
        << "timer callbacks are not part of the subset and must fail, not be ignored";
}

TEST_F(LayerWindow, FirstPaintErasesWithTheClassBrushThenPaintsOnlyTheInvalidArea) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);  // the first paint, sent at once
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received[received.size() - 2].message, unsigned(WM_PAINT));
    EXPECT_EQ(received.back().message, unsigned(WM_ERASEBKGND)) << "sent from inside BeginPaint";
    EXPECT_FALSE(lastPaintErase);  // the default handling erased it
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) ASSERT_EQ(ImagePixel(x, y), 0xFF0000u) << x << "," << y;
    }

    // An all-blue 8x6 image through a paint of a smaller invalid area, without erase.
    std::vector<uint8_t> blue(24 * 6, 0);
    for (int i = 0; i < 8 * 6; ++i) blue[static_cast<size_t>(i / 8 * 24 + i % 8 * 3)] = 0xFF;
    imageToPaint = blue.data();
    imageInfo = Header24(8, 6);
    const RECT area = {2, 1, 5, 4};
    InvalidateRect(hwnd, &area, FALSE);
    MSG msg = Next();
    ASSERT_EQ(msg.message, unsigned(WM_PAINT));
    DispatchMessageA(&msg);
    EXPECT_EQ(lastPaintRect.left, 2);
    EXPECT_EQ(lastPaintRect.bottom, 4);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 4;
            EXPECT_EQ(ImagePixel(x, y), inside ? 0x0000FFu : 0xFF0000u) << x << "," << y;
        }
    }
    int erases = 0;
    for (const Received& r : received) erases += r.message == WM_ERASEBKGND;
    EXPECT_EQ(erases, 1) << "only the first paint asked for the background to be erased";
}

// A paint's separate drawing calls reach the display as separate areas, not as the box around
// them; and the expose that showing the window brings is not answered with a second picture
// once the first paint has shown the whole window, while a later expose is.
TEST_F(LayerWindow, PresentsEachChangedAreaOnceAndTheShowingExposeNotTwice) {
    // The first paint erases the window and copies a whole picture over it: one area, once.
    std::vector<uint8_t> black(24 * 6, 0);
    imageToPaint = black.data();
    imageInfo = Header24(8, 6);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    imageToPaint = nullptr;
    ASSERT_EQ(WinapiPresented().presents, 1);
    EXPECT_EQ(WinapiPresented().areaCount, 1) << "the erase and the copy over it are one area";
    PushEvent(DisplayEventKind::kExposed);
    InvalidateRect(hwnd, nullptr, FALSE);
    MSG msg = Next();  // pumps the expose first
    ASSERT_EQ(msg.message, unsigned(WM_PAINT));
    EXPECT_EQ(WinapiPresented().presents, 1) << "the showing's expose was answered again";

    // Two separate white pixels, at (1, 1) and (6, 4), copied by two calls in one paint.
    std::vector<uint8_t> white(24 * 6, 0xFF);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    StretchDIBits(dc, 1, 1, 1, 1, 1, 4, 1, 1, white.data(), &imageInfo, DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(dc, 6, 4, 1, 1, 6, 1, 1, 1, white.data(), &imageInfo, DIB_RGB_COLORS, SRCCOPY);
    EndPaint(hwnd, &paint);
    ASSERT_EQ(WinapiPresented().presents, 2);
    ASSERT_EQ(WinapiPresented().areaCount, 2);
    const RECT& a = WinapiPresented().areas[0];
    const RECT& b = WinapiPresented().areas[1];
    EXPECT_TRUE(a.left == 1 && a.top == 1 && a.right == 2 && a.bottom == 2) << a.left << "," << a.top;
    EXPECT_TRUE(b.left == 6 && b.top == 4 && b.right == 7 && b.bottom == 5) << b.left << "," << b.top;
    EXPECT_EQ(ImagePixel(1, 1), 0xFFFFFFu);
    EXPECT_EQ(ImagePixel(6, 4), 0xFFFFFFu);

    PushEvent(DisplayEventKind::kExposed);
    InvalidateRect(hwnd, nullptr, FALSE);
    msg = Next();  // WM_PAINT, after the expose was taken
    EXPECT_EQ(WinapiPresented().presents, 3) << "a later expose shows the image again";
    EXPECT_EQ(WinapiPresented().areaCount, 1);
    EXPECT_EQ(WinapiPresented().areas[0].right, 8);
    EXPECT_EQ(WinapiPresented().areas[0].bottom, 6);
}

// What a frame of many changed parts costs the layer, whatever their number: the window image is
// looked up once, the bitmap copy's writes are fenced once, and the display's back end gets all
// the parts in one call.
TEST_F(LayerWindow, OnePaintIsOneImageLookupOneFenceAndOneHandOver) {
    constexpr int kWidth = 1920, kHeight = 1080, kParts = 100;
    ASSERT_NE(Reopen("LayerTest", RecordingProc, kWidth, kHeight, brush), nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);  // the first paint: the erase, a red window
    const BITMAPINFO info = Header24(kWidth, kHeight);
    const size_t stride = DibRowLength(kWidth);
    std::vector<uint8_t> frame(stride * kHeight, 0xFF);  // white
    InvalidateRect(hwnd, nullptr, FALSE);                // as each tick does
    const WinapiPresentLog before = WinapiPresented();

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    for (int i = 0; i < kParts; ++i) {  // 4x4 squares, 100 pixels apart on a 10x10 grid
        const int x = 50 + i % 10 * 100, y = 50 + i / 10 * 100;
        StretchDIBits(dc, x, y, 4, 4, x, kHeight - y - 4, 4, 4, frame.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    EndPaint(hwnd, &paint);

    const WinapiPresentLog after = WinapiPresented();
    EXPECT_EQ(after.imageLookups - before.imageLookups, 1);
    EXPECT_EQ(after.fences - before.fences, 1);
    EXPECT_EQ(after.presents - before.presents, 1);
    EXPECT_EQ(after.areaCount, kParts) << "each part is its own area";
    EXPECT_TRUE(after.areas[1].left == 150 && after.areas[1].top == 50 && after.areas[1].right == 154 &&
                after.areas[1].bottom == 54);
    EXPECT_EQ(ImagePixel(953, 953), 0xFFFFFFu) << "the last part";
    EXPECT_EQ(ImagePixel(954, 953), 0xFF0000u) << "beside it, the erase's red";
}

TEST_F(LayerWindow, BitmapCopyKeepsOrientationAndChannels) {
    // 3x2 bottom-up image, rows padded to 12 bytes. Bottom row: red, red, blue. Top row: blue,
    // green, red. On screen the top row comes first.
    const uint8_t image[24] = {
        0,   0, 255, 0, 0,   255, 255, 0, 0,   0xEE, 0xEE, 0xEE,  // bottom row, then padding
        255, 0, 0,   0, 255, 0,   0,   0, 255, 0xEE, 0xEE, 0xEE,  // top row
    };
    imageToPaint = image;
    imageInfo = Header24(3, 2);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    const uint32_t expectedTop[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    const uint32_t expectedBottom[3] = {0xFF0000, 0xFF0000, 0x0000FF};
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(ImagePixel(x, 0), expectedTop[x]) << x;
        EXPECT_EQ(ImagePixel(x, 1), expectedBottom[x]) << x;
    }
    EXPECT_EQ(ImagePixel(3, 0), 0xFF0000u) << "nothing beyond the image's width";
}

TEST_F(LayerWindow, WideImagesConvertExactlyInEveryColumn) {
    // 13 columns: four-pixel steps plus a remainder, and rows whose padding must not leak in.
    std::vector<uint8_t> image(40 * 2);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
    ASSERT_NE(Reopen("LayerTest", RecordingProc, 13, 2, brush), nullptr);
    imageToPaint = image.data();
    imageInfo = Header24(13, 2);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 13; ++x) {
            EXPECT_EQ(ImagePixel(x, y), ScreenXrgb(image.data(), 40, 2, x, y)) << x << "," << y;
        }
    }
}

// The copy skips what it has already shown; whatever the order of images and sub-rectangles, the
// window image must end up exactly as a plain copy would leave it.
TEST_F(LayerWindow, RepeatedCopiesOfChangingImagesAndSubRectanglesStayExact) {
    // More than 128 groups of 16 pixels per row (the copy keeps its marks 64 groups to a word)
    // and a ragged end.
    constexpr int kW = 2069, kH = 7;
    const size_t kRow = DibRowLength(kW);
    ASSERT_NE(Reopen("LayerTest", RecordingProc, kW, kH, brush), nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    std::vector<uint32_t> expected(size_t(kW) * kH, 0xFF0000u);  // erased red
    std::vector<uint8_t> image(size_t(kRow) * kH);
    BITMAPINFO info = Header24(kW, kH);
    uint32_t seed = 7;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 200; ++round) {
        std::fill(image.begin(), image.end(), 0);
        if (round % 10 == 5) {
            // Every byte lit and different: each pixel position of a group converts on its own.
            for (uint8_t& byte : image) byte = uint8_t(next() >> 24);
        } else {
            // Mostly black images with a few lit pixels that move, as frames are.
            for (int i = 0; i < 60; ++i) {
                const size_t at = size_t(next() % kH) * kRow + (next() % kW) * 3;
                image[at] = uint8_t(next());
                image[at + 2] = uint8_t(next() | 1);
            }
        }
        RECT r = {0, 0, kW, kH};
        if (round % 3 == 1) r = RECT{int(next() % kW), int(next() % kH), kW, kH};
        if (round % 3 == 2) {
            const int left = int(next() % kW);
            r = RECT{left, 1, left + 1 + int(next() % (kW - left)), kH - 1};
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        const int w = r.right - r.left, h = r.bottom - r.top;
        ASSERT_EQ(StretchDIBits(dc, r.left, r.top, w, h, r.left, kH - r.bottom, w, h, image.data(), &info,
                                DIB_RGB_COLORS, SRCCOPY),
                  h);
        EndPaint(hwnd, &paint);
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                expected[size_t(y) * kW + x] = ScreenXrgb(image.data(), kRow, kH, x, y);
            }
        }
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                ASSERT_EQ(ImagePixel(x, y), expected[size_t(y) * kW + x])
                    << "round " << round << " pixel " << x << "," << y;
            }
        }
    }
}

// A display that keeps no image takes each copy and fill as the paint makes it, clipped to the
// invalid area, the window and the source exactly as a copy into an image is; what the screen
// shows after each paint, and the areas presented, are the image's.
TEST_F(LayerWindow, ADisplayWithoutAnImageTakesTheSameDrawingAsAnImage) {
    constexpr int kW = 40, kH = 12, kSourceW = 30, kSourceH = 9;
    struct Copy {
        const char* what;
        RECT invalid;
        int x, y, w, h, xSrc, ySrc;
    };
    const Copy copies[] = {
        {"the whole source at the corner", {0, 0, kW, kH}, 0, 0, kSourceW, kSourceH, 0, 0},
        {"past the window's right and bottom", {0, 0, kW, kH}, 20, 5, kSourceW, kSourceH, 0, 0},
        {"clipped to the invalid area", {5, 2, 17, 8}, 0, 0, kSourceW, kSourceH, 0, 0},
        {"a rectangle inside the source", {0, 0, kW, kH}, 3, 1, 10, 5, 12, 2},
        {"from outside the source and the window", {0, 0, kW, kH}, -4, -2, 16, 8, -6, -3},
        {"past the source's right and top", {0, 0, kW, kH}, 6, 4, 8, 8, 26, 5},
    };
    std::vector<uint8_t> bits(DibRowLength(kSourceW) * kSourceH);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 73 + 19);
    const BITMAPINFO info = Header24(kSourceW, kSourceH);
    struct Painted {
        std::vector<uint32_t> shown;
        RECT presented;
    };
    const auto paintAll = [&](OffscreenImageKind kind) {
        OffscreenConfigure(Setup(kind));
        Reopen("LayerTest", RecordingProc, kW, kH, brush);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);  // erased red
        std::vector<Painted> painted;
        for (const Copy& c : copies) {
            InvalidateRect(hwnd, &c.invalid, FALSE);
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            StretchDIBits(dc, c.x, c.y, c.w, c.h, c.xSrc, c.ySrc, c.w, c.h, bits.data(), &info, DIB_RGB_COLORS,
                          SRCCOPY);
            EndPaint(hwnd, &paint);
            Painted p{{}, WinapiPresented().areas[0]};
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) p.shown.push_back(ShownPixel(x, y));
            }
            painted.push_back(p);
        }
        return painted;
    };
    const std::vector<Painted> onImage = paintAll(OffscreenImageKind::kSurface);
    const int lookups = WinapiPresented().imageLookups;
    const std::vector<Painted> drawn = paintAll(OffscreenImageKind::kNoImage);
    EXPECT_EQ(WinapiPresented().imageLookups, lookups) << "no image was asked for";
    EXPECT_EQ(drawn[0].shown[0], ScreenXrgb(bits.data(), DibRowLength(kSourceW), kSourceH, 0, 0))
        << "the source's top-left pixel is not at the corner";
    EXPECT_EQ(drawn[0].shown[kW - 1], 0xFF0000u) << "the erase's red is not beside the source";
    for (size_t i = 0; i < std::size(copies); ++i) {
        const RECT a = onImage[i].presented, b = drawn[i].presented;
        EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom) << copies[i].what;
        for (int at = 0; at < kW * kH; ++at) {
            ASSERT_EQ(drawn[i].shown[size_t(at)], onImage[i].shown[size_t(at)])
                << copies[i].what << ": pixel " << at % kW << "," << at / kW;
        }
    }
}

TEST_F(LayerWindow, RefusesBitmapFormsOutsideTheSubset) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    const uint8_t image[64] = {};
    BITMAPINFO info = Header24(2, 2);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, image, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, image, &info, DIB_RGB_COLORS, SRCCOPY), 0);
    info.bmiHeader.biHeight = -2;
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, image, &info, DIB_RGB_COLORS, SRCCOPY), 0);
    info = Header24(2, 2);
    info.bmiHeader.biBitCount = 32;
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, image, &info, DIB_RGB_COLORS, SRCCOPY), 0);
    EndPaint(hwnd, &paint);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, image, &info, DIB_RGB_COLORS, SRCCOPY), 0)
        << "a DC is only good between BeginPaint and EndPaint";
}

}  // namespace
