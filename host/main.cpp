// main.cpp - the program: what it was started for, start-up, the message loop and teardown.
//
// Everything is acquired once here, in a fixed order, and released once after the loop. When a
// step fails, what was already acquired is released, one message says what failed, and the
// process ends with status 1. Closing the window in any way ends it with status 0; a command line
// that means nothing to it ends it with status 2.
//
// The standalone run, the screensaver, its preview and a wallpaper's monitor are one animation in
// different windows: a full-screen popup, the same topmost (with the other monitors covered in
// black), a child filling the preview window's client area, or a child of the desktop's
// background over one monitor, each with a frame buffer of its own size.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "geometry/hypercube.h"
#include "host/host.h"
#include "raster/raster.h"

#include "host/monitors.h"
#include "host/platform_pieces.h"
#include "host/settings.h"
#include "host/wallpaper.h"

namespace {

constexpr int kCursorSide = 32;
constexpr int kCursorPlaneBytes = kCursorSide / 8 * kCursorSide;

constexpr UINT kTimerPeriodMs = 1;

struct Resources {
    HINSTANCE instance = nullptr;
    HBRUSH backgroundBrush = nullptr;
    HCURSOR blankCursor = nullptr;
    HGLOBAL pixelBlock = nullptr;
    bool timerPeriodSet = false;
    bool classRegistered = false;
};

void Release(Resources& resources) {
    ReleaseMonitorCovers();
    // The classes go before the brush and cursor they name.
    if (resources.classRegistered) UnregisterClassA(kWindowClassName, resources.instance);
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
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text, nullptr);
    // Windows ends its messages with a full stop and a line break; the message here goes on.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' ||
                          text[length - 1] == '.')) {
        --length;
    }
    return std::string(text, length);
}

// `what` failed, followed by the system's reason when it gave one.
std::string Failed(const std::string& what) {
    const std::string reason = LastErrorText();
    return reason.empty() ? what : what + ": " + reason;
}

// Where the animation is drawn: the preview's parent window (none for the full-screen runs;
// the desktop's background for a wallpaper), the place (a wallpaper's monitor's) and size to
// draw at, and the window's name as the user wrote it, for messages.
struct DrawingArea {
    HWND parent = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::string windowName;
};

// A wallpaper's area: its monitor, as RunAnimation found it, under every window.
bool FindWallpaperArea(const RunCommand& command, DrawingArea& area, std::string& error) {
    const RECT& monitor = hostState.wallpaperMonitor;
    area.parent = GetShellWindow();
    area.windowName = "on " + command.monitorName;
    area.x = monitor.left;
    area.y = monitor.top;
    area.width = monitor.right - monitor.left;
    area.height = monitor.bottom - monitor.top;
    if (area.parent != nullptr) return true;
    error = Failed("there is no desktop to put a wallpaper under");
    return false;
}

// Step 1: the window to draw in and its size, or the screen's. False, with `error`, when there
// is none.
bool FindDrawingArea(const RunCommand& command, DrawingArea& area, std::string& error) {
    if (command.mode == RunMode::kWallpaper) return FindWallpaperArea(command, area, error);
    if (command.mode != RunMode::kGivenWindow) {
        // GetSystemMetrics sets no error of its own on Windows: only a reason given now is shown.
        SetLastError(0);
        area.width = GetSystemMetrics(SM_CXSCREEN);
        area.height = GetSystemMetrics(SM_CYSCREEN);
        if (area.width > 0 && area.height > 0) return true;
        const std::string reason = LastErrorText();
        error = "no screen to draw on: " +
                (reason.empty() ? "the display reports no size (is a display available?)" : reason);
        return false;
    }
    SetLastError(0);
    area.parent = command.desktopWindow ? GetDesktopWindow() : reinterpret_cast<HWND>(command.window);
    if (area.parent == nullptr) {
        error = Failed("cannot find the desktop's window to draw in");
        return false;
    }
    area.windowName = command.desktopWindow        ? "of the desktop"
                      : command.windowName.empty() ? std::to_string(command.window)
                                                   : command.windowName;
    RECT client = {};
    SetLastError(0);
    if (!GetClientRect(area.parent, &client)) {
        error = Failed("there is no window " + area.windowName + " to draw in");
        return false;
    }
    area.width = client.right - client.left;
    area.height = client.bottom - client.top;
    if (area.width > 0 && area.height > 0) return true;
    error = "the window " + area.windowName + " has no area to draw in";
    return false;
}

// Step 2: the figure and the frame buffer for the area's size.
bool PrepareFrameBuffer(Resources& resources, const DrawingArea& area, std::string& error) {
    const int32_t width = area.width;
    const int32_t height = area.height;
    if (!FrameSizeSupported(width, height)) {
        error = (area.parent != nullptr ? "the window " + area.windowName : std::string("the screen")) +
                " is too large: " + std::to_string(width) + "x" + std::to_string(height) +
                " needs a frame buffer over 2 GiB";
        return false;
    }
    screenSize = ScreenSize{width, height};
    InitHypercube(width);
    FillBitmapHeader(hostState.bitmapInfo, width, height);
    const int64_t byteCount = FrameByteCount(width, height);
    resources.pixelBlock = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(byteCount));
    if (resources.pixelBlock == nullptr) {
        error = "cannot allocate the " + std::to_string(byteCount) + "-byte frame buffer for a " +
                std::to_string(width) + "x" + std::to_string(height) + " screen";
        return false;
    }
    frameBuffer = FrameBuffer{width, height, static_cast<int32_t>(FrameRowLength(width)),
                              static_cast<uint8_t*>(resources.pixelBlock)};
    return true;
}

// Step 3: the window class, with a black background and, but for the preview (which leaves the
// pointer as the settings window shows it), an invisible pointer.
bool RegisterAnimationClass(Resources& resources, bool preview, std::string& error) {
    BYTE andPlane[kCursorPlaneBytes];
    BYTE xorPlane[kCursorPlaneBytes];
    for (int i = 0; i < kCursorPlaneBytes; ++i) {
        andPlane[i] = 0xFF;  // keep every screen pixel ...
        xorPlane[i] = 0x00;  // ... and change none: an invisible pointer
    }
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = resources.instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    if (!preview) {
        resources.blankCursor = CreateCursor(resources.instance, 0, 0, kCursorSide, kCursorSide, andPlane, xorPlane);
    }
    windowClass.hCursor = resources.blankCursor;
    resources.backgroundBrush = CreateSolidBrush(0);
    windowClass.hbrBackground = resources.backgroundBrush;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWindowClassName;
    SetLastError(0);
    if (RegisterClassA(&windowClass) == 0) {
        error = Failed("cannot register the window class");
        return false;
    }
    resources.classRegistered = true;
    return true;
}

// Step 4: a child filling the preview's window or over a wallpaper's monitor, or a popup over
// the screen (topmost for the screensaver).
HWND CreateAnimationWindow(const Resources& resources, const RunCommand& command, const DrawingArea& area,
                           std::string& error) {
    SetLastError(0);
    HWND hwnd = nullptr;
    if (area.parent != nullptr) {
        hwnd = CreateWindowExA(0, kWindowClassName, "", WS_CHILD | WS_VISIBLE, area.x, area.y, area.width, area.height,
                               area.parent, nullptr, resources.instance, nullptr);
        if (hwnd == nullptr) {
            error = Failed(command.mode == RunMode::kWallpaper ? "cannot put a wallpaper on " + command.monitorName
                                                               : "cannot draw in the window " + area.windowName);
        }
    } else {
        const DWORD exStyle = command.mode == RunMode::kScreensaver ? WS_EX_TOPMOST : 0;
        hwnd = CreateWindowExA(exStyle, kWindowClassName, "", WS_POPUP, 0, 0, area.width, area.height, nullptr, nullptr,
                               resources.instance, nullptr);
        if (hwnd == nullptr) error = Failed("cannot open the full-screen window");
    }
    return hwnd;
}

// Step 5: the frame timer, at 20 ms for the standalone run and at the setting for the
// screensaver's modes.
bool StartFrameTimer(Resources& resources, HWND hwnd, const RunCommand& command, std::string& error) {
    hostState.timerInterval = command.mode == RunMode::kStandalone ? kDefaultFrameIntervalMs
                              : command.frameIntervalMs >= 0       ? command.frameIntervalMs
                                                                   : ReadFrameIntervalSetting();
    // Windows rounds timer intervals to its scheduler tick (about 15.6 ms) unless asked for a
    // finer period: 20 ms would tick every 31 ms and most Page Up and Page Down presses would
    // change nothing. One millisecond, for as long as the animation runs.
    resources.timerPeriodSet = timeBeginPeriod(kTimerPeriodMs) == TIMERR_NOERROR;
    SetLastError(0);
    if (SetTimer(hwnd, kFrameTimer, static_cast<UINT>(hostState.timerInterval), nullptr) == 0) {
        error = Failed("cannot start the frame timer");
        return false;
    }
    hostState.animationRunning = true;
    return true;
}

// Step 6: the message loop, until the window closes; the preview's also ends when the settings
// program goes away without closing it.
void RunMessageLoop(HWND hwnd, HWND parent) {
    ParentWatch watch = parent != nullptr ? WatchParent(parent) : ParentWatch{};
    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0)) {
        bool loopEnds = false;
        if (HandleWatchTick(watch, message, parent, hwnd, loopEnds)) {
            if (loopEnds) break;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    StopWatching(watch);
}

// One run of the animation in the window `command` asks for, until that window closes.
int RunAnimation(const RunCommand& command) {
    ClearRunEnd();
    Resources resources;
    hostState.mode = command.mode;
    // A wallpaper's monitor that went takes its animation with it: nothing to say.
    hostState.wallpaperName = command.monitorName;
    hostState.wallpaperCheckedMs = GetTickCount();
    if (command.mode == RunMode::kWallpaper && !FindNamedMonitor(command.monitorName, hostState.wallpaperMonitor)) {
        return 0;
    }
    std::string error;
    DrawingArea area;
    if (!FindDrawingArea(command, area, error)) return Fail(resources, error);
    if (!PrepareFrameBuffer(resources, area, error)) return Fail(resources, error);
    resources.instance = GetModuleHandleA(nullptr);
    if (!RegisterAnimationClass(resources, area.parent != nullptr, error)) return Fail(resources, error);
    HWND hwnd = CreateAnimationWindow(resources, command, area, error);
    if (hwnd == nullptr) return Fail(resources, error);
    hostState.mainWindow = hwnd;
    // Each tick repaints the whole window; a fixed 1024x768 area would leave the rest of a larger
    // screen, and even the last column and line of a 1024x768 one, showing old frames.
    hostState.invalidRect = RECT{0, 0, area.width, area.height};
    hostState.windowShowsLastFrame = false;
    if (!StartFrameTimer(resources, hwnd, command, error)) {
        DestroyWindow(hwnd);
        return Fail(resources, error);
    }
    if (command.mode == RunMode::kScreensaver) {
        hostState.pointerAtStart = POINT{0, 0};
        TakePointerAtStart();
        if (!CoverOtherMonitors(resources.instance, resources.backgroundBrush, resources.blankCursor, error)) {
            DestroyWindow(hwnd);
            return Fail(resources, error);
        }
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);  // paints the first frame
    RunMessageLoop(hwnd, command.mode == RunMode::kGivenWindow ? area.parent : nullptr);
    hostState.mainWindow = nullptr;
    if (!hostState.failure.empty()) return Fail(resources, hostState.failure);
    Release(resources);
    return 0;
}

// The program file is named .scr: Windows then starts it without an argument for its settings.
bool StartedAsScreensaver() {
    char path[1024] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length < 4 || length >= sizeof path) return false;
    std::string extension(path + length - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".scr";
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    CommandContext context;
    context.startedAsScreensaver = StartedAsScreensaver();
    context.linuxOptions = kLinuxOptions;
    if (kLinuxOptions) {
        context.xscreensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
        context.wallpaperMonitor = std::getenv(kWallpaperMonitorVariable);
    }
    const RunCommand command = ReadRunCommand(SplitCommandLine(commandLine), context);
    switch (command.mode) {
        case RunMode::kSettings:
            return ShowSettingsDialog(reinterpret_cast<HWND>(command.window));
        case RunMode::kPassword:
            return 0;  // pavo asks for no password
        case RunMode::kHelp:
            // Written on standard output on Linux: a help text that cannot be written is a failure.
            return MessageBoxA(nullptr, RunCommandHelp(kLinuxOptions), "pavo", MB_OK | MB_ICONINFORMATION) == 0 ? 2 : 0;
        case RunMode::kVersion:
            return MessageBoxA(nullptr, "pavo " PAVO_VERSION "\n", "pavo", MB_OK | MB_ICONINFORMATION) == 0 ? 2 : 0;
        case RunMode::kAddToXScreenSaver:
            return AddToXScreenSaverList();
        case RunMode::kInvalid:
            MessageBoxA(nullptr, RefusalMessage(command, kLinuxOptions).c_str(), "pavo", MB_OK | MB_ICONERROR);
            return 2;
        case RunMode::kWallpaper:
            if (command.monitorName.empty()) return RunWallpapers(command);
            break;
        default:
            break;
    }
    int status = 0;
    do {
        status = RunAnimation(command);
    } while (status == 0 && hostState.restartAtNewSize);
    return status;
}
