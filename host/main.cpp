// main.cpp - the program: what it was started for, start-up, the message loop and teardown.
//
// Everything is acquired once here, in a fixed order, and released once after the loop. When a
// step fails, what was already acquired is released, one message says what failed, and the
// process ends with status 1. Closing the window in any way ends it with status 0; a command line
// that means nothing to it ends it with status 2.
//
// The standalone run, the screensaver and its preview are one animation in different windows: a
// full-screen popup, the same topmost (with the other monitors covered in black), or a child
// filling the preview window's client area, each with a frame buffer of its own size.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "geometry/hypercube.h"
#include "host/host.h"
#include "raster/raster.h"

#include "host/settings.h"

#ifdef _WIN32
// The preview's window belongs to another process, the settings program. Under Wine, when that
// program ends without destroying its window, the preview's own window goes with it without a
// WM_DESTROY, and the frame timer with it: nothing would wake the loop again. A timer of the
// thread's own, tied to no window, checks twice a second that the settings program is there.
struct ParentWatch {
    HANDLE process = nullptr;
    UINT_PTR timer = 0;
};

static ParentWatch WatchParent(HWND parent) {
    ParentWatch watch;
    DWORD processId = 0;
    GetWindowThreadProcessId(parent, &processId);
    if (processId != 0 && processId != GetCurrentProcessId()) {
        watch.process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    }
    watch.timer = SetTimer(nullptr, 0, 500, nullptr);
    return watch;
}

static bool ParentGone(const ParentWatch& watch, HWND parent) {
    return !IsWindow(parent) || (watch.process != nullptr && WaitForSingleObject(watch.process, 0) == WAIT_OBJECT_0);
}

static void StopWatching(ParentWatch& watch) {
    if (watch.timer != 0) KillTimer(nullptr, watch.timer);
    if (watch.process != nullptr) CloseHandle(watch.process);
    watch = ParentWatch{};
}

constexpr bool kLinuxOptions = false;
// XScreenSaver is a Linux program: its list is never pavo's to change on Windows.
static int AddToXScreenSaverList() { return 2; }
#else
#include "host/xscreensaver_list.h"
constexpr bool kLinuxOptions = true;
// On Linux the setting arrives in the command (--delay), written there by XScreenSaver's
// settings; there is nothing stored to read, and no dialog.
static int32_t ReadFrameIntervalSetting() { return kDefaultFrameIntervalMs; }
static int ShowSettingsDialog(HWND owner) {
    MessageBoxA(owner,
                "pavo's one setting is the time between frames. XScreenSaver's settings change it; "
                "elsewhere give it to --saver, --root or --window-id as --delay USEC (microseconds, "
                "default 20000).\n",
                "pavo", MB_OK | MB_ICONINFORMATION);
    return 0;
}
#endif

namespace {

constexpr int kCursorSide = 32;
constexpr int kCursorPlaneBytes = kCursorSide / 8 * kCursorSide;

constexpr UINT kTimerPeriodMs = 1;

constexpr int kMaxBlankWindows = 16;

struct Resources {
    HINSTANCE instance = nullptr;
    HBRUSH backgroundBrush = nullptr;
    HCURSOR blankCursor = nullptr;
    HGLOBAL pixelBlock = nullptr;
    bool timerPeriodSet = false;
    bool classRegistered = false;
    bool blankClassRegistered = false;
    HWND blankWindows[kMaxBlankWindows] = {};
    int blankWindowCount = 0;
};

void Release(Resources& resources) {
    for (int i = 0; i < resources.blankWindowCount; ++i) DestroyWindow(resources.blankWindows[i]);
    if (resources.blankClassRegistered) UnregisterClassA(kBlankClassName, resources.instance);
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

// A black, topmost window over each monitor but the primary one, so that nothing of the desktop
// shows while the screensaver runs and the figure is never cut by a seam between monitors.
BOOL CALLBACK CoverMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data) {
    Resources& resources = *reinterpret_cast<Resources*>(data);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY) != 0) return TRUE;
    if (resources.blankWindowCount == kMaxBlankWindows) return FALSE;
    const RECT& r = info.rcMonitor;
    HWND blank = CreateWindowExA(WS_EX_TOPMOST, kBlankClassName, "", WS_POPUP | WS_VISIBLE, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr, resources.instance, nullptr);
    if (blank != nullptr) resources.blankWindows[resources.blankWindowCount++] = blank;
    return TRUE;
}

void CoverOtherMonitors(Resources& resources) {
    WNDCLASSA blankClass = {};
    blankClass.lpfnWndProc = BlankWindowProc;
    blankClass.hInstance = resources.instance;
    blankClass.hCursor = resources.blankCursor;
    blankClass.hbrBackground = resources.backgroundBrush;
    blankClass.lpszClassName = kBlankClassName;
    resources.blankClassRegistered = RegisterClassA(&blankClass) != 0;
    if (resources.blankClassRegistered) {
        EnumDisplayMonitors(nullptr, nullptr, CoverMonitor, reinterpret_cast<LPARAM>(&resources));
    }
}

// One run of the animation in the window `command` asks for, until that window closes.
int RunAnimation(const RunCommand& command) {
    Resources resources;
    const bool preview = command.mode == RunMode::kPreview;
    const bool screensaver = command.mode == RunMode::kScreensaver;
    HWND parent = nullptr;
    if (preview) {
        SetLastError(0);
        parent = command.desktopWindow ? GetDesktopWindow() : reinterpret_cast<HWND>(command.window);
        if (parent == nullptr) return Fail(resources, Failed("cannot find the desktop's window to draw in"));
    }
    hostState.mode = command.mode;
    // The window as the user wrote it, for messages.
    const std::string windowName = command.desktopWindow      ? "of the desktop"
                                   : command.windowName.empty() ? std::to_string(command.window)
                                                                : command.windowName;

    int32_t width = 0;
    int32_t height = 0;
    if (preview) {
        RECT client = {};
        SetLastError(0);
        if (!GetClientRect(parent, &client)) {
            return Fail(resources, Failed("there is no window " + windowName + " to draw in"));
        }
        width = client.right - client.left;
        height = client.bottom - client.top;
        if (width <= 0 || height <= 0) {
            return Fail(resources, "the window " + windowName + " has no area to draw in");
        }
    } else {
        // GetSystemMetrics sets no error of its own on Windows: only a reason given now is shown.
        SetLastError(0);
        width = GetSystemMetrics(SM_CXSCREEN);
        height = GetSystemMetrics(SM_CYSCREEN);
        if (width <= 0 || height <= 0) {
            const std::string reason = LastErrorText();
            return Fail(resources, "no screen to draw on: " +
                                       (reason.empty() ? "the display reports no size (is a display available?)" : reason));
        }
    }
    if (!FrameSizeSupported(width, height)) {
        return Fail(resources, (preview ? "the window " + windowName : std::string("the screen")) + " is too large: " +
                                   std::to_string(width) + "x" + std::to_string(height) +
                                   " needs a frame buffer over 2 GiB");
    }
    screenSize = ScreenSize{width, height};
    InitHypercube(width);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    resources.instance = instance;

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
    // The preview leaves the pointer as the settings window shows it.
    if (!preview) resources.blankCursor = CreateCursor(instance, 0, 0, kCursorSide, kCursorSide, andPlane, xorPlane);
    windowClass.hCursor = resources.blankCursor;
    resources.backgroundBrush = CreateSolidBrush(0);
    windowClass.hbrBackground = resources.backgroundBrush;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWindowClassName;
    SetLastError(0);
    if (RegisterClassA(&windowClass) == 0) {
        return Fail(resources, Failed("cannot register the window class"));
    }
    resources.classRegistered = true;

    SetLastError(0);
    HWND hwnd = preview ? CreateWindowExA(0, kWindowClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                          parent, nullptr, instance, nullptr)
                        : CreateWindowExA(screensaver ? WS_EX_TOPMOST : 0, kWindowClassName, "", WS_POPUP, 0, 0,
                                          width, height, nullptr, nullptr, instance, nullptr);
    if (hwnd == nullptr) {
        return Fail(resources, Failed(preview ? "cannot draw in the window " + windowName
                                              : std::string("cannot open the full-screen window")));
    }
    hostState.mainWindow = hwnd;
    hostState.ending = false;

    // Each tick repaints the whole window; a fixed 1024x768 area would leave the rest of a larger
    // screen, and even the last column and line of a 1024x768 one, showing old frames.
    hostState.invalidRect = RECT{0, 0, width, height};
    // The standalone run starts as it always does; the screensaver modes at their setting.
    hostState.timerInterval = command.mode == RunMode::kStandalone ? kInitialIntervalMs
                              : command.frameIntervalMs >= 0      ? command.frameIntervalMs
                                                                  : ReadFrameIntervalSetting();
    hostState.windowShowsLastFrame = false;
    // Windows rounds timer intervals to its scheduler tick (about 15.6 ms) unless asked for a
    // finer period: 20 ms would tick every 31 ms and most Page Up and Page Down presses would
    // change nothing. One millisecond, for as long as the animation runs.
    resources.timerPeriodSet = timeBeginPeriod(kTimerPeriodMs) == TIMERR_NOERROR;
    SetLastError(0);
    if (SetTimer(hwnd, kFrameTimer, static_cast<UINT>(hostState.timerInterval), nullptr) == 0) {
        const std::string message = Failed("cannot start the frame timer");
        DestroyWindow(hwnd);
        return Fail(resources, message);
    }
    hostState.animationRunning = true;

    if (screensaver) {
        hostState.pointerAtStart = POINT{0, 0};
        hostState.pointerKnown = GetCursorPos(&hostState.pointerAtStart) != FALSE;
        CoverOtherMonitors(resources);
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);  // paints the first frame

#ifdef _WIN32
    ParentWatch watch = preview ? WatchParent(parent) : ParentWatch{};
#endif
    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0)) {
#ifdef _WIN32
        if (message.hwnd == nullptr && message.message == WM_TIMER && message.wParam == watch.timer) {
            if (!ParentGone(watch, parent)) continue;
            if (!IsWindow(hwnd)) break;  // gone already, unannounced
            DestroyWindow(hwnd);
            continue;
        }
#endif
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
#ifdef _WIN32
    StopWatching(watch);
#endif

    hostState.mainWindow = nullptr;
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
    if (kLinuxOptions) context.xscreensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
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
        default:
            break;
    }
    int status = 0;
    do {
        hostState.restartAtNewSize = false;
        status = RunAnimation(command);
    } while (status == 0 && hostState.restartAtNewSize);
    return status;
}
