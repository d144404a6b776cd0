// main.cpp - the program: start-up, the message loop and teardown.
//
// Everything is acquired once here, in a fixed order, and released once after the loop. When a
// step fails, what was already acquired is released, one message says what failed, and the
// process ends with status 1. Closing the window in any way ends it with status 0.
#include <cstdint>
#include <string>

#include "geometry/hypercube.h"
#include "host/host.h"
#include "raster/raster.h"

namespace {

constexpr int kCursorSide = 32;
constexpr int kCursorPlaneBytes = kCursorSide / 8 * kCursorSide;

constexpr UINT kTimerPeriodMs = 1;

struct Resources {
    HBRUSH backgroundBrush = nullptr;
    HCURSOR blankCursor = nullptr;
    HGLOBAL pixelBlock = nullptr;
    bool timerPeriodSet = false;
};

void Release(Resources& resources) {
    if (resources.timerPeriodSet) timeEndPeriod(kTimerPeriodMs);
    if (resources.backgroundBrush) DeleteObject(resources.backgroundBrush);
    if (resources.blankCursor) DestroyCursor(resources.blankCursor);
    if (resources.pixelBlock) GlobalFree(resources.pixelBlock);
    resources = Resources{};
}

int Fail(Resources& resources, const std::string& message) {
    Release(resources);
    MessageBoxA(nullptr, message.c_str(), "pavo", MB_OK | MB_ICONERROR);
    return 1;
}

// The system's words for why the last call failed, or "" when it has none: read at once, before
// any other call can change the last error.
std::string LastErrorText() {
    const DWORD error = GetLastError();
    if (error == 0) return "";
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  error, 0, text, sizeof text, nullptr);
    // Windows ends its messages with a full stop and a line break; the message here goes on.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' ' || text[length - 1] == '.')) {
        --length;
    }
    return std::string(text, length);
}

// `what` failed, followed by the system's reason when it gave one.
std::string Failed(const std::string& what) {
    const std::string reason = LastErrorText();
    return reason.empty() ? what : what + ": " + reason;
}

void FillBitmapHeader(BITMAPINFO& info, int32_t width, int32_t height) {
    info = BITMAPINFO{};
    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;  // positive: the buffer is bottom-up
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(FrameByteCount(width, height));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Resources resources;

    const int32_t width = GetSystemMetrics(SM_CXSCREEN);
    const int32_t height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0) {
        return Fail(resources, "no screen to draw on: the display reports no size (is a display available?)");
    }
    if (!FrameSizeSupported(width, height)) {
        return Fail(resources, "the screen is too large: " + std::to_string(width) + "x" +
                                   std::to_string(height) + " needs a frame buffer over 2 GiB");
    }
    screenSize = ScreenSize{width, height};
    InitHypercube(width);
    HINSTANCE instance = GetModuleHandleA(nullptr);

    FillBitmapHeader(hostState.bitmapInfo, width, height);
    BYTE andPlane[kCursorPlaneBytes];
    BYTE xorPlane[kCursorPlaneBytes];
    for (int i = 0; i < kCursorPlaneBytes; ++i) {
        andPlane[i] = 0xFF;  // keep every screen pixel ...
        xorPlane[i] = 0x00;  // ... and change none: an invisible pointer
    }

    const int64_t byteCount = FrameByteCount(width, height);
    resources.pixelBlock = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(byteCount));
    if (resources.pixelBlock == nullptr) {
        return Fail(resources, "cannot allocate the " + std::to_string(byteCount) +
                                   "-byte frame buffer for a " + std::to_string(width) + "x" +
                                   std::to_string(height) + " screen");
    }
    frameBuffer = FrameBuffer{width, height, static_cast<int32_t>(FrameRowLength(width)),
                              static_cast<uint8_t*>(resources.pixelBlock)};

    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    resources.blankCursor = CreateCursor(instance, 0, 0, kCursorSide, kCursorSide, andPlane, xorPlane);
    windowClass.hCursor = resources.blankCursor;
    resources.backgroundBrush = CreateSolidBrush(0);
    windowClass.hbrBackground = resources.backgroundBrush;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWindowClassName;
    SetLastError(0);
    if (RegisterClassA(&windowClass) == 0) {
        return Fail(resources, Failed("cannot register the window class"));
    }

    SetLastError(0);
    HWND hwnd = CreateWindowExA(0, kWindowClassName, "", WS_POPUP, 0, 0, width, height, nullptr,
                                nullptr, instance, nullptr);
    if (hwnd == nullptr) {
        return Fail(resources, Failed("cannot open the full-screen window"));
    }

    // Each tick repaints the whole window; a fixed 1024x768 area would leave the rest of a larger
    // screen, and even the last column and line of a 1024x768 one, showing old frames.
    hostState.invalidRect = RECT{0, 0, width, height};
    hostState.timerInterval = kInitialIntervalMs;
    // Windows rounds timer intervals to its scheduler tick (about 15.6 ms) unless asked for a
    // finer period: 20 ms would tick every 31 ms and most Page Up and Page Down presses would
    // change nothing. One millisecond, for as long as the animation runs.
    resources.timerPeriodSet = timeBeginPeriod(kTimerPeriodMs) == TIMERR_NOERROR;
    if (SetTimer(hwnd, kFrameTimer, static_cast<UINT>(hostState.timerInterval), nullptr) == 0) {
        const std::string message = Failed("cannot start the frame timer");
        DestroyWindow(hwnd);
        return Fail(resources, message);
    }
    hostState.animationRunning = true;

    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);  // paints the first frame

    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }

    Release(resources);
    return 0;
}
