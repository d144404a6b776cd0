// winapi.cpp - the Win32 subset of winapi.h over SDL2, for the one thread of the program.
//
// Sections: state, time and signals, SDL start-up, input translation, message queue and
// timers, windows, painting and the bitmap copy, resources and system calls.
#define SDL_MAIN_HANDLED
#include "winapi/winapi_sdl.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <new>

// =============================================================================================
// State
// =============================================================================================

struct WinapiInstance {
    int unused = 0;
};

struct WinapiIcon {
    int unused = 0;
};

struct WinapiCursor {
    SDL_Cursor* sdl = nullptr;  // null where the video driver has no cursors
};

struct WinapiGdiObject {
    COLORREF color = 0;  // brushes are the only GDI objects the host makes
};

struct WinapiDc {
    HWND window = nullptr;
    RECT clip = {0, 0, 0, 0};   // drawing through this DC lands only inside clip
    RECT dirty = {0, 0, 0, 0};  // what drawing through it has changed: all EndPaint presents
    bool painting = false;      // between BeginPaint and EndPaint
};

struct WinapiWindow {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    HBRUSH background = nullptr;
    HCURSOR cursor = nullptr;
    int width = 0;
    int height = 0;
    bool alive = false;
    // The invalid area is kept as its bounding rectangle: the host only ever invalidates whole
    // windows, where a rectangle and a region are the same thing.
    bool invalid = false;
    bool eraseInvalid = false;
    RECT invalidRect = {0, 0, 0, 0};
    // Per row of the window image, a bit per whole group of 16 pixels (see CopyRow): 0 only when
    // that group is known to be black. Lets the bitmap copy pass over what is black in the image
    // and in the source alike.
    std::vector<uint64_t> groupMayBeLit;
    const void* marksImage = nullptr;  // the window image the marks describe
    int marksPitch = 0;
};

namespace {

constexpr int kMaxClasses = 4;
constexpr int kMaxTimers = 8;
constexpr UINT kTimerMinimumMs = 10;  // Win32 raises shorter intervals to this
constexpr UINT kTimerMaximumMs = 0x7FFFFFFF;
constexpr size_t kClassNameLength = 64;

struct WindowClass {
    bool used = false;
    char name[kClassNameLength] = {};
    WNDCLASSA info = {};
};

struct Timer {
    bool active = false;
    bool pending = false;  // a WM_TIMER is due and not yet handed out: at most one per timer
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    uint64_t intervalUs = 0;
    uint64_t dueUs = 0;
};

WinapiInstance moduleInstance;
WinapiIcon applicationIcon;
WindowClass windowClasses[kMaxClasses];
WinapiWindow window;  // one top-level window at a time
WinapiDc paintDc;
Timer timers[kMaxTimers];

// A message queue of fixed size, so that queueing never allocates. Like Windows' own queue it
// has a limit; input beyond it is dropped.
struct MessageQueue {
    static constexpr int kCapacity = 1024;
    MSG items[kCapacity] = {};
    int head = 0;
    int count = 0;
};

bool Push(MessageQueue& queue, const MSG& msg) {
    if (queue.count == MessageQueue::kCapacity) return false;
    queue.items[(queue.head + queue.count) % MessageQueue::kCapacity] = msg;
    ++queue.count;
    return true;
}

MessageQueue postedMessages;
MessageQueue inputMessages;
bool quitPending = false;
int quitCode = 0;

bool videoStarted = false;
bool videoFailed = false;
int displayFd = -1;  // the X connection, watched while GetMessageA sleeps; -1 where unknown

// =============================================================================================
// Time and signals
// =============================================================================================

uint64_t NowUs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

volatile sig_atomic_t closeSignalled = 0;
int signalPipe[2] = {-1, -1};  // the handler writes a byte to wake the sleeping loop

void OnCloseSignal(int) {
    closeSignalled = 1;
    const int saved = errno;
    const char byte = 1;
    if (signalPipe[1] >= 0) (void)!write(signalPipe[1], &byte, 1);
    errno = saved;
}

void DrainSignalPipe() {
    char bytes[64];
    while (signalPipe[0] >= 0 && read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

// =============================================================================================
// SDL start-up
// =============================================================================================

// Xlib's own handler for a lost display prints several lines and exits; a program should say
// once, plainly, what happened. Xlib allows no return from here, so the process ends: its memory
// and connections go with it.
int OnDisplayLost(Display*) {
    std::fprintf(stderr, "%s: lost the connection to the display\n", program_invocation_short_name);
    std::exit(1);
}

// Starts SDL's video on first use. With no display SDL would quietly fall back to an invisible
// offscreen or dummy driver; that is refused unless the caller asked for it by name.
bool StartVideo() {
    if (videoStarted) return true;
    if (videoFailed) return false;
    // With nowhere to show a window, say so at once instead of letting each of SDL's drivers try
    // (and some of them print) in turn.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if ((requested == nullptr || *requested == '\0') && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        videoFailed = true;
        return false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are ours
    // Without this SDL draws the window surface through software OpenGL at many times the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        videoFailed = true;
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver != nullptr &&
                           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (driver == nullptr || (invisible && (requested == nullptr || std::strcmp(requested, driver) != 0))) {
        SDL_Quit();
        videoFailed = true;
        return false;
    }
    SDL_StopTextInput();  // key-down events are all the host reads
    if (std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(OnDisplayLost);
    videoStarted = true;
    return true;
}

int FindDisplayFd(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11) {
        return XConnectionNumber(info.info.x11.display);
    }
    return -1;
}

// The window class name doubles as the X window class, so the window can be found by it.
void SetXWindowClass(SDL_Window* sdlWindow, const char* className) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XClassHint hint = {};
    XClassHint old = {};
    const bool hadHint = XGetClassHint(info.info.x11.display, info.info.x11.window, &old) != 0;
    hint.res_name = hadHint && old.res_name ? old.res_name : const_cast<char*>(className);
    hint.res_class = const_cast<char*>(className);
    XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
    if (old.res_name) XFree(old.res_name);
    if (old.res_class) XFree(old.res_class);
}

// =============================================================================================
// Input translation
// =============================================================================================

// The Win32 virtual-key code of an SDL key, or 0 for keys the layer does not name.
WPARAM VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<WPARAM>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WPARAM>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<WPARAM>(VK_F1 + (key - SDLK_F1));
    switch (key) {
        case SDLK_PAUSE: return VK_PAUSE;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_RETURN: return VK_RETURN;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_END: return VK_END;
        case SDLK_HOME: return VK_HOME;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_CAPSLOCK: return VK_CAPITAL;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT: case SDLK_RALT: return VK_MENU;
        default: return 0;
    }
}

void QueueInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window.alive) return;
    MSG msg = {};
    msg.hwnd = &window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(NowUs() / 1000);
    Push(inputMessages, msg);
}

// A key press as Win32 reports it: WM_SYSKEYDOWN while Alt is held (and for F10), WM_KEYDOWN
// otherwise; lParam carries a repeat count of 1, bit 29 for Alt and bit 30 for auto-repeat.
void TranslateKey(const SDL_KeyboardEvent& key) {
    const WPARAM code = VirtualKey(key.keysym.sym);
    if (code == 0) return;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || code == VK_MENU;
    LPARAM lParam = 1;
    if (alt) lParam |= LPARAM(1) << 29;
    if (key.repeat) lParam |= LPARAM(1) << 30;
    QueueInput(alt || code == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN, code, lParam);
}

void PresentWholeWindow();
void MarkDirty(WinapiDc& dc, const RECT& r);
void ForgetBlackGroups(int top, int bottom);

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    if (!window.alive || event.windowID != SDL_GetWindowID(window.sdl)) return;
    switch (event.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            // The window image persists, as a composited desktop keeps it: show it again
            // rather than asking the program to paint a new frame.
            PresentWholeWindow();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            window.width = event.data1;
            window.height = event.data2;
            ForgetBlackGroups(0, window.height);
            InvalidateRect(&window, nullptr, TRUE);
            break;
        case SDL_WINDOWEVENT_CLOSE:  // the window manager's close button or request
            QueueInput(WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

// Moves everything SDL has for us into the input queue, and turns a close signal into WM_CLOSE.
void PumpInput() {
    if (closeSignalled) {
        closeSignalled = 0;
        DrainSignalPipe();
        QueueInput(WM_CLOSE, 0, 0);
    }
    if (!videoStarted) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN) TranslateKey(event.key);
        if (event.type == SDL_WINDOWEVENT) TranslateWindowEvent(event.window);
    }
}

// =============================================================================================
// Message queue and timers
// =============================================================================================

Timer* FindTimer(HWND hwnd, UINT_PTR id) {
    for (Timer& timer : timers) {
        if (timer.active && timer.hwnd == hwnd && timer.id == id) return &timer;
    }
    return nullptr;
}

// Marks every expired timer as having one tick pending (however many periods have passed) and
// returns the first one with a tick pending, or null.
Timer* DueTimer(uint64_t now) {
    Timer* due = nullptr;
    for (Timer& timer : timers) {
        if (!timer.active) continue;
        if (now >= timer.dueUs) {
            timer.pending = true;
            timer.dueUs += timer.intervalUs;
            if (timer.dueUs <= now) timer.dueUs = now + timer.intervalUs;
        }
        if (timer.pending && due == nullptr) due = &timer;
    }
    return due;
}

// Sleeps until input arrives, a signal comes, or the earliest timer is due.
void WaitForMessages(uint64_t now) {
    int timeoutMs = -1;
    for (const Timer& timer : timers) {
        if (!timer.active) continue;
        const uint64_t waitUs = timer.dueUs > now ? timer.dueUs - now : 0;
        const int ms = static_cast<int>((waitUs + 999) / 1000);
        if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = ms;
    }
    pollfd fds[2] = {{signalPipe[0], POLLIN, 0}, {displayFd, POLLIN, 0}};
    const nfds_t count = displayFd >= 0 ? 2 : 1;
    if (signalPipe[0] < 0 && displayFd < 0) {
        if (timeoutMs >= 0) SDL_Delay(static_cast<Uint32>(timeoutMs));
        return;
    }
    const int ready = poll(signalPipe[0] >= 0 ? fds : fds + 1, signalPipe[0] >= 0 ? count : 1,
                           timeoutMs);
    if (ready > 0 && displayFd >= 0 && (fds[1].revents & (POLLHUP | POLLERR)) != 0) {
        // The display is gone: SDL will not notice until its next request fails.
        displayFd = -1;
    }
}

bool TakeMessage(MessageQueue& queue, MSG* msg) {
    if (queue.count == 0) return false;
    *msg = queue.items[queue.head];
    queue.head = (queue.head + 1) % MessageQueue::kCapacity;
    --queue.count;
    return true;
}

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam) {
    MSG msg = {};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.time = static_cast<DWORD>(NowUs() / 1000);
    return msg;
}

}  // namespace

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
    for (;;) {
        PumpInput();
        if (TakeMessage(postedMessages, msg)) return msg->message != WM_QUIT;
        if (quitPending) {
            quitPending = false;
            *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(quitCode));
            return FALSE;
        }
        if (TakeMessage(inputMessages, msg)) return TRUE;
        if (window.alive && window.invalid) {
            *msg = MakeMessage(&window, WM_PAINT, 0);
            return TRUE;
        }
        const uint64_t now = NowUs();
        if (Timer* timer = DueTimer(now)) {
            timer->pending = false;
            *msg = MakeMessage(timer->hwnd, WM_TIMER, timer->id);
            return TRUE;
        }
        WaitForMessages(now);
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd != &window || !window.alive) return 0;
    return window.proc(hwnd, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    quitPending = true;
    quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            if (hwnd != &window || dc == nullptr || window.background == nullptr) return 0;
            SDL_Surface* surface = SDL_GetWindowSurface(window.sdl);
            if (surface == nullptr) return 0;
            const RECT& r = dc->clip;
            SDL_Rect area = {r.left, r.top, r.right - r.left, r.bottom - r.top};
            const COLORREF c = window.background->color;  // 0x00BBGGRR
            SDL_FillRect(surface, &area,
                         SDL_MapRGB(surface->format, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
            MarkDirty(*dc, r);
            ForgetBlackGroups(r.top, r.bottom);
            return 1;
        }
        case WM_SYSKEYDOWN:
            // Alt+F4 asks the window to close, as the system menu's Close would.
            if (wParam == VK_F4 && (lParam & (LPARAM(1) << 29)) != 0) SendMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint = {};
            BeginPaint(hwnd, &paint);
            EndPaint(hwnd, &paint);
            return 0;
        }
        default:
            return 0;
    }
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC timerFunc) {
    if (hwnd != &window || !window.alive || timerFunc != nullptr) return 0;
    Timer* timer = FindTimer(hwnd, id);
    for (int i = 0; timer == nullptr && i < kMaxTimers; ++i) {
        if (!timers[i].active) timer = &timers[i];
    }
    if (timer == nullptr) return 0;
    if (elapse < kTimerMinimumMs) elapse = kTimerMinimumMs;
    if (elapse > kTimerMaximumMs) elapse = kTimerMaximumMs;
    timer->active = true;
    timer->pending = false;
    timer->hwnd = hwnd;
    timer->id = id;
    timer->intervalUs = uint64_t(elapse) * 1000;
    timer->dueUs = NowUs() + timer->intervalUs;
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    Timer* timer = FindTimer(hwnd, id);
    if (timer == nullptr) return FALSE;
    *timer = Timer{};
    return TRUE;
}

// =============================================================================================
// Windows
// =============================================================================================

namespace {

WindowClass* FindClass(LPCSTR name) {
    if (name == nullptr) return nullptr;
    for (WindowClass& entry : windowClasses) {
        if (entry.used && std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* wndClass) {
    if (wndClass == nullptr || wndClass->lpfnWndProc == nullptr || wndClass->lpszClassName == nullptr ||
        std::strlen(wndClass->lpszClassName) >= kClassNameLength || FindClass(wndClass->lpszClassName)) {
        return 0;
    }
    for (int i = 0; i < kMaxClasses; ++i) {
        WindowClass& entry = windowClasses[i];
        if (entry.used) continue;
        entry.used = true;
        std::strcpy(entry.name, wndClass->lpszClassName);
        entry.info = *wndClass;
        entry.info.lpszClassName = entry.name;
        return static_cast<ATOM>(0xC000 + i);  // Win32's range for registered class atoms
    }
    return 0;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, LPVOID) {
    const WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr || window.alive || width <= 0 || height <= 0 || !StartVideo()) {
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if ((style & WS_POPUP) != 0) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* sdlWindow = SDL_CreateWindow(windowName ? windowName : "", x, y, width, height, flags);
    if (sdlWindow == nullptr) return nullptr;

    window = WinapiWindow{};
    window.sdl = sdlWindow;
    window.proc = windowClass->info.lpfnWndProc;
    window.background = windowClass->info.hbrBackground;
    window.cursor = windowClass->info.hCursor;
    window.width = width;
    window.height = height;
    window.alive = true;
    displayFd = FindDisplayFd(sdlWindow);
    SetXWindowClass(sdlWindow, windowClass->name);
    if (window.cursor != nullptr && window.cursor->sdl != nullptr) SDL_SetCursor(window.cursor->sdl);

    if (SendMessageA(&window, WM_CREATE, 0, 0) == -1) {
        window.alive = false;
        SDL_DestroyWindow(sdlWindow);
        window = WinapiWindow{};
        displayFd = -1;
        return nullptr;
    }
    return &window;
}

BOOL DestroyWindow(HWND hwnd) {
    if (hwnd != &window || !window.alive) return FALSE;
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    for (Timer& timer : timers) {
        if (timer.hwnd == hwnd) timer = Timer{};  // a window's timers die with it
    }
    window.alive = false;
    SDL_DestroyWindow(window.sdl);
    window = WinapiWindow{};
    displayFd = -1;
    // Input for the window that was queued behind the close has nowhere to go now.
    inputMessages.count = 0;
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int) {
    if (hwnd != &window || !window.alive) return FALSE;
    const bool wasVisible = (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_SHOWN) != 0;
    SDL_ShowWindow(window.sdl);
    if (!wasVisible) InvalidateRect(hwnd, nullptr, TRUE);  // a newly shown window needs a paint
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (hwnd != &window || !window.alive) return FALSE;
    if (window.invalid) SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

SDL_Window* WinapiSdlWindow(HWND hwnd) {
    return hwnd == &window && window.alive ? window.sdl : nullptr;
}

// =============================================================================================
// Painting and the bitmap copy
// =============================================================================================

namespace {

bool IntersectRect(RECT& r, const RECT& bounds) {
    if (r.left < bounds.left) r.left = bounds.left;
    if (r.top < bounds.top) r.top = bounds.top;
    if (r.right > bounds.right) r.right = bounds.right;
    if (r.bottom > bounds.bottom) r.bottom = bounds.bottom;
    return r.left < r.right && r.top < r.bottom;
}

void PresentRect(const RECT& r) {
    if (!window.alive || r.left >= r.right || r.top >= r.bottom) return;
    const SDL_Rect area = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    if (SDL_GetWindowSurface(window.sdl) != nullptr) SDL_UpdateWindowSurfaceRects(window.sdl, &area, 1);
}

void PresentWholeWindow() { PresentRect(RECT{0, 0, window.width, window.height}); }

constexpr int kGroup = 16;  // pixels tested for black, converted and written at a time

int64_t MarkWordsPerRow() { return (window.width / kGroup + 63) / 64; }

// Sizes the group marks to the window image; they start over whenever the image is a new one.
void ReadyGroupMarks(const SDL_Surface* surface) {
    const size_t count = static_cast<size_t>(MarkWordsPerRow() * window.height);
    if (window.groupMayBeLit.size() != count || window.marksImage != surface->pixels ||
        window.marksPitch != surface->pitch) {
        window.groupMayBeLit.assign(count, ~uint64_t(0));
        window.marksImage = surface->pixels;
        window.marksPitch = surface->pitch;
    }
}

// Something other than the bitmap copy wrote these rows of the window image.
void ForgetBlackGroups(int top, int bottom) {
    if (top < 0) top = 0;
    if (bottom > window.height) bottom = window.height;
    if (top >= bottom) return;
    // The marks may still be sized for the window before a resize: stay within them.
    std::vector<uint64_t>& marks = window.groupMayBeLit;
    const size_t perRow = static_cast<size_t>(MarkWordsPerRow());
    const size_t from = std::min(marks.size(), static_cast<size_t>(top) * perRow);
    const size_t to = std::min(marks.size(), static_cast<size_t>(bottom) * perRow);
    std::fill(marks.begin() + static_cast<ptrdiff_t>(from), marks.begin() + static_cast<ptrdiff_t>(to), ~uint64_t(0));
}

// Widens the DC's changed area to take in r.
void MarkDirty(WinapiDc& dc, const RECT& r) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    RECT& d = dc.dirty;
    if (d.left >= d.right || d.top >= d.bottom) {
        d = r;
        return;
    }
    if (r.left < d.left) d.left = r.left;
    if (r.top < d.top) d.top = r.top;
    if (r.right > d.right) d.right = r.right;
    if (r.bottom > d.bottom) d.bottom = r.bottom;
}

// One row of 24-bit blue-green-red pixels to 32-bit 0x00RRGGBB words, four pixels (exactly
// three little-endian words) per step, the last few bytewise.
void ConvertRowToXrgb(uint32_t* out, const uint8_t* in, int count, uint32_t alpha) {
    int i = 0;
    for (; i + 4 <= count; i += 4, in += 12) {
        uint32_t w0, w1, w2;
        std::memcpy(&w0, in, 4);
        std::memcpy(&w1, in + 4, 4);
        std::memcpy(&w2, in + 8, 4);
        out[i] = (w0 & 0xFFFFFFu) | alpha;
        out[i + 1] = (w0 >> 24 | (w1 & 0xFFFFu) << 8) | alpha;
        out[i + 2] = (w1 >> 16 | (w2 & 0xFFu) << 16) | alpha;
        out[i + 3] = (w2 >> 8) | alpha;
    }
    for (; i < count; ++i, in += 3) {
        out[i] = (uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16) | alpha;
    }
}

// The whole source area is looked at on every frame, so the test for black goes 16 bytes at a
// time where SSE2 exists.
#if defined(__SSE2__)
__m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// True when the 16 pixels (48 bytes) at p are all zero: black.
bool BlackGroup(const uint8_t* p) {
    const __m128i bits = _mm_or_si128(_mm_or_si128(Load16(p), Load16(p + 16)), Load16(p + 32));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) == 0xFFFF;
}

// Four pixels whose 12 bytes start the register, as four 32-bit words. Each 64-bit lane takes
// two pixels (6 bytes): the low one stays, the high one moves up by a byte.
__m128i WidenFour(__m128i bytes, __m128i alpha) {
    const __m128i pairs = _mm_unpacklo_epi64(bytes, _mm_srli_si128(bytes, 6));
    const __m128i low = _mm_and_si128(pairs, _mm_set1_epi64x(0xFFFFFF));
    const __m128i high = _mm_and_si128(_mm_slli_epi64(pairs, 8), _mm_set1_epi64x(0xFFFFFF00000000));
    return _mm_or_si128(_mm_or_si128(low, high), alpha);
}

// One group of 16 pixels to the window image, `out` on a cache line. The line is written whole
// and not read again by us, but by the display server once the image is handed over, so the
// stores go around the cache: that saves fetching the line (often held by the server) first.
void WriteGroup(uint32_t* out, const uint8_t* in, uint32_t alpha) {
    const __m128i a = _mm_set1_epi32(static_cast<int>(alpha));
    const __m128i in0 = Load16(in), in1 = Load16(in + 16), in2 = Load16(in + 32);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_stream_si128(o, WidenFour(in0, a));
    _mm_stream_si128(o + 1, WidenFour(_mm_or_si128(_mm_srli_si128(in0, 12), _mm_slli_si128(in1, 4)), a));
    _mm_stream_si128(o + 2, WidenFour(_mm_or_si128(_mm_srli_si128(in1, 8), _mm_slli_si128(in2, 8)), a));
    _mm_stream_si128(o + 3, WidenFour(_mm_srli_si128(in2, 4), a));
}

// Makes the stores around the cache visible before the image is handed to the display.
void FinishGroupWrites() { _mm_sfence(); }
#else
bool BlackGroup(const uint8_t* p) {
    uint64_t bits = 0;
    for (int i = 0; i < 3 * kGroup; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        bits |= word;
    }
    return bits == 0;
}

void WriteGroup(uint32_t* out, const uint8_t* in, uint32_t alpha) { ConvertRowToXrgb(out, in, kGroup, alpha); }

void FinishGroupWrites() {}

#endif

// Bits [from, to) of a word, 0 <= from < to <= 64.
uint64_t BitRange(int from, int to) {
    const uint64_t below = to == 64 ? ~uint64_t(0) : (uint64_t(1) << to) - 1;
    return below & ~((uint64_t(1) << from) - 1);
}

// Copies columns [left, right) of one row to the window image. Most of a frame is black and
// stays black, so each whole group of 16 pixels is tested for black in the source; where it is,
// and the image's group is known black too, nothing is written. The groups lie on the image's
// cache lines (64 bytes, from the first aligned column of the row), so a group written is one
// line written whole. The tests for a run of 64 groups make a mask first and the groups to write
// are taken from it bit by bit, so the branches follow the lit groups, not every group. `marks`
// are the row's group marks, `source` the source row from column 0, and `ahead` how far in bytes
// the source row copied a few rows later lies from this one. Returns the columns written,
// [first, last).
struct Span {
    int first = 0;
    int last = 0;
};

Span CopyRow(uint32_t* image, uint64_t* marks, const uint8_t* source, int left, int right,
             uint32_t alpha, ptrdiff_t ahead) {
    const int phase = static_cast<int>((64 - reinterpret_cast<uintptr_t>(image) % 64) % 64 / 4);
    const int groups = window.width > phase ? (window.width - phase) / kGroup : 0;
    const auto start = [phase](int group) { return phase + group * kGroup; };
    Span written = {right, left};
    // Columns outside whole groups are written as they are; the groups they touch may be lit
    // from now on.
    const auto writePart = [&](int from, int to) {
        if (from >= to) return;
        ConvertRowToXrgb(image + from, source + 3 * from, to - from, alpha);
        if (from < written.first) written.first = from;
        if (to > written.last) written.last = to;
        for (int x : {from, to - 1}) {
            const int group = x < phase ? -1 : (x - phase) / kGroup;
            if (group >= 0 && group < groups) marks[group / 64] |= uint64_t(1) << (group % 64);
        }
    };
    const int firstGroup = left <= phase ? 0 : (left - phase + kGroup - 1) / kGroup;
    const int wholeBefore = right < phase ? 0 : (right - phase) / kGroup;
    const int endGroup = wholeBefore < groups ? wholeBefore : groups;
    if (firstGroup >= endGroup) {
        writePart(left, right);
        return written.first < written.last ? written : Span{left, left};
    }
    writePart(left, start(firstGroup));
    for (int base = firstGroup / 64 * 64; base < endGroup; base += 64) {
        const int from = firstGroup > base ? firstGroup : base;
        const int to = endGroup < base + 64 ? endGroup : base + 64;
        uint64_t lit = 0;
        for (int group = from; group < to; ++group) {
            // Rows are short, so the next rows are asked for while this one is read.
            __builtin_prefetch(reinterpret_cast<const void*>(
                reinterpret_cast<uintptr_t>(source + 3 * start(group)) + static_cast<uintptr_t>(ahead)));
            lit |= uint64_t(!BlackGroup(source + 3 * start(group))) << (group - base);
        }
        uint64_t& mark = marks[base / 64];
        const uint64_t range = BitRange(from - base, to - base);
        uint64_t toWrite = lit | (mark & range);
        mark = (mark & ~range) | lit;  // the image's groups now hold the source's
        while (toWrite != 0) {
            const int x = start(base + __builtin_ctzll(toWrite));
            toWrite &= toWrite - 1;
            WriteGroup(image + x, source + 3 * x, alpha);
            if (x < written.first) written.first = x;
            written.last = x + kGroup;
        }
    }
    writePart(start(endGroup), right);
    return written.first < written.last ? written : Span{left, left};
}

// Any other surface format: slow, exact, and not expected on a true-colour display.
void ConvertRowGeneric(uint8_t* out, const uint8_t* in, int count, const SDL_PixelFormat* format) {
    const int bytes = format->BytesPerPixel;
    for (int i = 0; i < count; ++i, in += 3, out += bytes) {
        const Uint32 pixel = SDL_MapRGB(format, in[2], in[1], in[0]);
        std::memcpy(out, &pixel, static_cast<size_t>(bytes));  // little-endian low bytes
    }
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd != &window || !window.alive) return FALSE;
    RECT r = rect ? *rect : RECT{0, 0, window.width, window.height};
    if (!IntersectRect(r, RECT{0, 0, window.width, window.height})) return TRUE;
    if (!window.invalid) {
        window.invalidRect = r;
    } else {
        RECT& u = window.invalidRect;
        if (r.left < u.left) u.left = r.left;
        if (r.top < u.top) u.top = r.top;
        if (r.right > u.right) u.right = r.right;
        if (r.bottom > u.bottom) u.bottom = r.bottom;
    }
    window.invalid = true;
    if (erase) window.eraseInvalid = true;
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (hwnd != &window || !window.alive || paint == nullptr) return nullptr;
    std::memset(paint, 0, sizeof *paint);
    paintDc.window = hwnd;
    paintDc.clip = window.invalid ? window.invalidRect : RECT{0, 0, 0, 0};
    paintDc.dirty = RECT{0, 0, 0, 0};
    paintDc.painting = true;
    const bool erase = window.eraseInvalid;
    window.invalid = false;  // the area is valid again once painting begins
    window.eraseInvalid = false;
    paint->hdc = &paintDc;
    paint->rcPaint = paintDc.clip;
    if (erase) {
        paint->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&paintDc), 0) == 0;
    }
    return &paintDc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (paint == nullptr || paint->hdc != &paintDc || !paintDc.painting) return FALSE;
    paintDc.painting = false;
    RECT changed = paintDc.dirty;
    if (hwnd == &window && IntersectRect(changed, paintDc.clip)) PresentRect(changed);
    return TRUE;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop) {
    if (hdc != &paintDc || !paintDc.painting || !window.alive || bits == nullptr || info == nullptr) return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // Only the form the host uses: an unscaled copy of a bottom-up 24-bit uncompressed DIB.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 24 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight <= 0 ||
        usage != DIB_RGB_COLORS || rop != SRCCOPY || destWidth != srcWidth ||
        destHeight != srcHeight || srcWidth <= 0 || srcHeight <= 0) {
        return 0;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window.sdl);
    if (surface == nullptr) return 0;

    // The source rectangle's origin is its lower-left corner, as for any bottom-up DIB.
    const int64_t rowLength = (int64_t(header.biWidth) * 3 + 3) / 4 * 4;
    RECT target = {xDest, yDest, xDest + destWidth, yDest + destHeight};
    if (!IntersectRect(target, paintDc.clip) ||
        !IntersectRect(target, RECT{0, 0, surface->w, surface->h})) {
        return srcHeight;
    }
    const SDL_PixelFormat* format = surface->format;
    // The fast path: 32-bit 0x00RRGGBB pixels, the format of every true-colour X display, in
    // rows of whole words.
    const bool xrgb = format->BytesPerPixel == 4 && format->Rmask == 0xFF0000u &&
                      format->Gmask == 0xFF00u && format->Bmask == 0xFFu &&
                      surface->w == window.width && surface->h == window.height &&
                      reinterpret_cast<uintptr_t>(surface->pixels) % 4 == 0 && surface->pitch % 4 == 0;
    if (xrgb) ReadyGroupMarks(surface);
    const uint8_t* image = static_cast<const uint8_t*>(bits);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (int y = target.top; y < target.bottom; ++y) {
        const int64_t sourceX = xSrc + (target.left - xDest);
        const int64_t sourceRow = ySrc + (srcHeight - 1 - (y - yDest));  // counted from the bottom
        const int count = target.right - target.left;
        if (sourceRow < 0 || sourceRow >= header.biHeight) continue;
        int64_t skip = sourceX < 0 ? -sourceX : 0;  // columns outside the image are left alone
        int64_t usable = count - skip;
        if (sourceX + count > header.biWidth) usable -= sourceX + count - header.biWidth;
        if (usable <= 0) continue;
        const uint8_t* in = image + sourceRow * rowLength + (sourceX + skip) * 3;
        const int left = target.left + static_cast<int>(skip);
        const int pixels = static_cast<int>(usable);
        if (!xrgb) {
            uint8_t* out = static_cast<uint8_t*>(surface->pixels) + int64_t(y) * surface->pitch +
                           int64_t(left) * format->BytesPerPixel;
            ConvertRowGeneric(out, in, pixels, format);
            MarkDirty(paintDc, RECT{left, y, left + pixels, y + 1});
            continue;
        }
        uint32_t* imageRow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                         int64_t(y) * surface->pitch);
        uint64_t* marks = window.groupMayBeLit.data() + int64_t(y) * MarkWordsPerRow();
        // Window rows go down while a bottom-up source's go up.
        constexpr int64_t kRowsAhead = 4;
        const Span changed = CopyRow(imageRow, marks, in - int64_t(left) * 3, left, left + pixels,
                                     format->Amask, -kRowsAhead * rowLength);
        MarkDirty(paintDc, RECT{changed.first, y, changed.last, y + 1});
    }
    FinishGroupWrites();
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return srcHeight;
}

// =============================================================================================
// Resources and system calls
// =============================================================================================

HICON LoadIconA(HINSTANCE, LPCSTR) { return &applicationIcon; }

// Win32 planes to SDL's: Win32 AND 1 / XOR 0 leaves the screen as it is, which SDL calls
// "transparent" (mask 0, data 0); AND 0 gives the XOR colour; AND 1 / XOR 1 inverts.
HCURSOR CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int width, int height,
                     const void* andPlane, const void* xorPlane) {
    if (width <= 0 || height <= 0 || width % 8 != 0 || width > 256 || height > 256 ||
        andPlane == nullptr || xorPlane == nullptr) {
        return nullptr;
    }
    const int bytes = width / 8 * height;
    uint8_t data[256 / 8 * 256];
    uint8_t mask[256 / 8 * 256];
    const uint8_t* andBits = static_cast<const uint8_t*>(andPlane);
    const uint8_t* xorBits = static_cast<const uint8_t*>(xorPlane);
    for (int i = 0; i < bytes; ++i) {
        mask[i] = static_cast<uint8_t>(~andBits[i]);
        data[i] = static_cast<uint8_t>(~(andBits[i] ^ xorBits[i]));
    }
    WinapiCursor* cursor = new (std::nothrow) WinapiCursor;
    if (cursor == nullptr) return nullptr;
    if (StartVideo()) cursor->sdl = SDL_CreateCursor(data, mask, width, height, xHotSpot, yHotSpot);
    return cursor;  // where the driver has no cursors there is nothing to show, and no error
}

BOOL DestroyCursor(HCURSOR cursor) {
    if (cursor == nullptr) return FALSE;
    if (cursor->sdl != nullptr) SDL_FreeCursor(cursor->sdl);
    delete cursor;
    return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    WinapiGdiObject* brush = new (std::nothrow) WinapiGdiObject;
    if (brush != nullptr) brush->color = color & 0xFFFFFFu;
    return brush;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (object == nullptr) return FALSE;
    delete object;
    return TRUE;
}

int GetSystemMetrics(int index) {
    if ((index != SM_CXSCREEN && index != SM_CYSCREEN) || !StartVideo()) return 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) { return moduleName == nullptr ? &moduleInstance : nullptr; }

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (flags != GMEM_FIXED) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    std::free(memory);
    return nullptr;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    return IDOK;
}

MMRESULT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }

MMRESULT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

void WinapiInstallSignalHandlers() {
    if (signalPipe[0] < 0 && pipe(signalPipe) == 0) {
        for (int fd : signalPipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void WinapiShutdown() {
    if (videoStarted) SDL_Quit();
    videoStarted = false;
    videoFailed = false;
}

UINT WinapiTimerInterval(HWND hwnd, UINT_PTR id) {
    const Timer* timer = FindTimer(hwnd, id);
    return timer ? static_cast<UINT>(timer->intervalUs / 1000) : 0;
}
