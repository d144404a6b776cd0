// messages.cpp - the message queue, the loop's calls, the default handling, the wait and timers.
//
// Provides GetMessageA, TranslateMessage, DispatchMessageA, SendMessageA, PostQuitMessage,
// DefWindowProcA, SetTimer and KillTimer. Messages come out in Win32's order: posted messages,
// the quit message, input, WM_PAINT while an invalid area exists, then WM_TIMER for a due timer.
//
// Differs from Win32: the filters of GetMessageA are ignored (the host passes none); timers
// keep to the millisecond (no scheduler tick) and have no callbacks; TranslateMessage makes no
// character messages. Depends on SDL only through input.cpp and paint.cpp; sleeps in poll(2),
// on the display connection as display_connection.cpp readies it.
#include "winapi/layer.h"
#include "winapi/winapi_sdl.h"

#include <poll.h>

#include <chrono>

namespace {

constexpr UINT kTimerMinimumMs = 10;  // Win32 raises shorter intervals to this
constexpr UINT kTimerMaximumMs = 0x7FFFFFFF;

// =============================================================================================
// The queues
// =============================================================================================

bool Push(MessageQueue& queue, const MSG& msg) {
    if (queue.count == MessageQueue::kCapacity) return false;
    queue.items[(queue.head + queue.count) % MessageQueue::kCapacity] = msg;
    ++queue.count;
    return true;
}

bool TakeMessage(MessageQueue& queue, MSG* msg) {
    if (queue.count == 0) return false;
    *msg = queue.items[queue.head];
    queue.head = (queue.head + 1) % MessageQueue::kCapacity;
    --queue.count;
    return true;
}

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam = 0) {
    MSG msg = {};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(NowUs() / 1000);
    return msg;
}

// =============================================================================================
// Timers and the wait
// =============================================================================================

Timer* FindTimer(HWND hwnd, UINT_PTR id) {
    for (Timer& timer : layer.timers) {
        if (timer.active && timer.hwnd == hwnd && timer.id == id) return &timer;
    }
    return nullptr;
}

// Marks every expired timer as having one tick pending (however many periods have passed) and
// returns the first one with a tick pending, or null.
Timer* DueTimer(uint64_t now) {
    Timer* due = nullptr;
    for (Timer& timer : layer.timers) {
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
    for (const Timer& timer : layer.timers) {
        if (!timer.active) continue;
        const uint64_t waitUs = timer.dueUs > now ? timer.dueUs - now : 0;
        const int ms = static_cast<int>((waitUs + 999) / 1000);
        if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = ms;
    }
    // The signal pipe, the display, the connection that watches another program's window, and the
    // one that watches the Wayland output.
    pollfd fds[4];
    nfds_t count = 0;
    int displayAt = -1;
    if (layer.signalPipe[0] >= 0) fds[count++] = pollfd{layer.signalPipe[0], POLLIN, 0};
    if (layer.displayFd >= 0) {
        displayAt = static_cast<int>(count);
        fds[count++] = pollfd{layer.displayFd, POLLIN, 0};
    }
    if (ForeignDisplayFd() >= 0) fds[count++] = pollfd{ForeignDisplayFd(), POLLIN, 0};
    if (OutputWatchFd() >= 0) fds[count++] = pollfd{OutputWatchFd(), POLLIN, 0};
    if (count == 0) {
        if (timeoutMs >= 0) SDL_Delay(static_cast<Uint32>(timeoutMs));
        return;
    }
    if (displayAt >= 0 && !BeginDisplayWait()) return;  // input is in already
    const int ready = poll(fds, count, timeoutMs);
    const short displayEvents = ready > 0 && displayAt >= 0 ? fds[displayAt].revents : 0;
    if (displayAt >= 0) EndDisplayWait((displayEvents & (POLLIN | POLLHUP | POLLERR)) != 0);
    if ((displayEvents & (POLLHUP | POLLERR)) != 0) {
        // The display is gone: SDL will not notice until its next request fails.
        layer.displayFd = -1;
    }
}

}  // namespace

uint64_t NowUs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void QueueInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!layer.window.alive) return;
    Push(layer.input, MakeMessage(&layer.window, message, wParam, lParam));
}

// =============================================================================================
// The loop's calls
// =============================================================================================

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
    for (;;) {
        PumpInput();
        if (TakeMessage(layer.posted, msg)) return msg->message != WM_QUIT;
        if (layer.quitPending) {
            layer.quitPending = false;
            *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(layer.quitCode));
            return FALSE;
        }
        if (TakeMessage(layer.input, msg)) return TRUE;
        if (layer.window.alive && layer.window.invalid) {
            *msg = MakeMessage(&layer.window, WM_PAINT, 0);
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
    if (hwnd != &layer.window || !layer.window.alive) return 0;
    return layer.window.proc(hwnd, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    layer.quitPending = true;
    layer.quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return EraseBackground(hwnd, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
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

// =============================================================================================
// Timers
// =============================================================================================

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC timerFunc) {
    if (hwnd != &layer.window || !layer.window.alive || timerFunc != nullptr) return 0;
    Timer* timer = FindTimer(hwnd, id);
    for (int i = 0; timer == nullptr && i < kMaxTimers; ++i) {
        if (!layer.timers[i].active) timer = &layer.timers[i];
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

void KillWindowTimers(HWND hwnd) {
    for (Timer& timer : layer.timers) {
        if (timer.hwnd == hwnd) timer = Timer{};
    }
}

UINT WinapiTimerInterval(HWND hwnd, UINT_PTR id) {
    const Timer* timer = FindTimer(hwnd, id);
    return timer ? static_cast<UINT>(timer->intervalUs / 1000) : 0;
}
