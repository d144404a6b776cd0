// loop.cpp - the message loop's calls and the default handling: GetMessageA, TranslateMessage,
// DispatchMessageA, PostQuitMessage and DefWindowProcA.
//
// Messages come out in Win32's order: posted messages, the quit message, input, WM_PAINT while
// an invalid area exists, then WM_TIMER for a due timer. With nothing to hand out the loop sleeps
// in the display's wait (with the signal pipe to wake it) until the earliest timer is due.
// While nobody can see the window (DisplayWindowSeen) its invalid area waits, as Windows holds
// back the paints of a minimised window: the timer still ticks (a second at a time, see
// WaitForMessages), nothing is drawn, and the first pump that finds it seen again hands out the
// paint.
//
// Differs from Win32: the filters of GetMessageA are ignored (the host passes none);
// TranslateMessage makes no character messages.
#include "winapi/display/display.h"
#include "winapi/input.h"
#include "winapi/layer_state.h"
#include "winapi/paint.h"
#include "winapi/queue.h"
#include "winapi/signals.h"

namespace {

// While a paint waits for the window to be seen, the ticks would paint nothing: the loop
// sleeps through them a second at a time, as browsers let a tab in the background sleep (each
// wake costs a page some twenty native ones). The display's word that the window is seen again,
// input and signals still wake it at once; the ticks missed come as one, as Windows merges them.
constexpr int kUnseenWakeMs = 1000;

// Sleeps until input arrives, a signal comes, or the earliest timer is due.
void WaitForMessages(uint64_t now) {
    int timeoutMs = MillisecondsToNextTimer(now);
    const WinapiWindow& window = layer.window;
    if (window.alive && window.invalid && timeoutMs >= 0 && timeoutMs < kUnseenWakeMs && !DisplayWindowSeen()) {
        timeoutMs = kUnseenWakeMs;
    }
    DisplayWait(timeoutMs, SignalPipeFd());
}

}  // namespace

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
    QueueState& queue = layer.queue;
    for (;;) {
        PumpInput();
        if (TakeMessage(queue.posted, msg)) return msg->message != WM_QUIT;
        if (queue.quitPending) {
            queue.quitPending = false;
            *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode));
            return FALSE;
        }
        if (TakeMessage(queue.input, msg)) return TRUE;
        if (layer.window.alive && layer.window.invalid && DisplayWindowSeen()) {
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

void PostQuitMessage(int exitCode) {
    layer.queue.quitPending = true;
    layer.queue.quitCode = exitCode;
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
