// queue.cpp - the message queues and timers (queue.h), and SetTimer and KillTimer.
#include "winapi/queue.h"

#include <chrono>

#include "winapi/winapi_layer.h"

namespace {

constexpr UINT kTimerMinimumMs = 10;  // Win32 raises shorter intervals to this
constexpr UINT kTimerMaximumMs = 0x7FFFFFFF;

// The queue is a ring: the oldest message sits at head and a new one goes count slots further,
// wrapping round. With a capacity of 1024, head 1020 and count 10 give slot 6. A full queue keeps
// what it has and refuses the new message.
bool Push(MessageQueue& queue, const MSG& msg) {
    if (queue.count == MessageQueue::kCapacity) return false;
    queue.items[(queue.head + queue.count) % MessageQueue::kCapacity] = msg;
    ++queue.count;
    return true;
}

Timer* FindTimer(HWND hwnd, UINT_PTR id) {
    for (Timer& timer : layer.queue.timers) {
        if (timer.active && timer.hwnd == hwnd && timer.id == id) return &timer;
    }
    return nullptr;
}

}  // namespace

uint64_t NowUs() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so due times stay valid.
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg = {};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // The cast keeps the low 32 bits, so the stamp wraps after about 49.7 days.
    msg.time = static_cast<DWORD>(NowUs() / 1000);
    return msg;
}

void QueueInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!layer.window.alive) return;
    Push(layer.queue.input, MakeMessage(&layer.window, message, wParam, lParam));
}

bool TakeMessage(MessageQueue& queue, MSG* msg) {
    if (queue.count == 0) return false;
    *msg = queue.items[queue.head];
    queue.head = (queue.head + 1) % MessageQueue::kCapacity;
    --queue.count;
    return true;
}

// The old items stay in place, unreachable until Push overwrites them.
void ClearQueue(MessageQueue& queue) { queue.head = queue.count = 0; }

Timer* DueTimer(uint64_t now) {
    Timer* due = nullptr;
    for (Timer& timer : layer.queue.timers) {
        if (!timer.active) continue;
        if (now >= timer.dueUs) {
            timer.pending = true;
            // One interval is added to the old due time, so a slightly late call does not shift
            // the rhythm. If that is still past, counting restarts from now: due 100 ms, interval
            // 20 ms gives 120 at 105, but 190 at 170.
            timer.dueUs += timer.intervalUs;
            if (timer.dueUs <= now) timer.dueUs = now + timer.intervalUs;
        }
        // The loop runs on after the first hit so that later timers are marked too. A pending
        // timer is returned again until its flag is cleared.
        if (timer.pending && due == nullptr) due = &timer;
    }
    return due;
}

int MillisecondsToNextTimer(uint64_t now) {
    int timeoutMs = -1;
    for (const Timer& timer : layer.queue.timers) {
        if (!timer.active) continue;
        const uint64_t waitUs = timer.dueUs > now ? timer.dueUs - now : 0;
        // Rounded up, so a sleep of this length does not end before the timer is due: 1200 us
        // gives 2 ms.
        const int ms = static_cast<int>((waitUs + 999) / 1000);
        if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = ms;
    }
    return timeoutMs;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC timerFunc) {
    if (hwnd != &layer.window || !layer.window.alive || timerFunc != nullptr) return 0;
    Timer* timer = FindTimer(hwnd, id);
    // A timer with the same window and id is restarted in place; otherwise the first free slot is
    // taken.
    for (int i = 0; timer == nullptr && i < kMaxTimers; ++i) {
        if (!layer.queue.timers[i].active) timer = &layer.queue.timers[i];
    }
    if (timer == nullptr) return 0;
    if (elapse < kTimerMinimumMs) elapse = kTimerMinimumMs;
    if (elapse > kTimerMaximumMs) elapse = kTimerMaximumMs;
    timer->active = true;
    // Restarting a timer drops a tick it still owed.
    timer->pending = false;
    timer->hwnd = hwnd;
    timer->id = id;
    timer->intervalUs = uint64_t(elapse) * 1000;
    timer->dueUs = NowUs() + timer->intervalUs;
    // Zero means failure, so success with id 0 returns 1.
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    Timer* timer = FindTimer(hwnd, id);
    if (timer == nullptr) return FALSE;
    *timer = Timer{};
    return TRUE;
}

void KillWindowTimers(HWND hwnd) {
    for (Timer& timer : layer.queue.timers) {
        if (timer.hwnd == hwnd) timer = Timer{};
    }
}

// Gives the interval after clamping: a timer set to 5 ms reports 10.
UINT WinapiTimerInterval(HWND hwnd, UINT_PTR id) {
    const Timer* timer = FindTimer(hwnd, id);
    return timer ? static_cast<UINT>(timer->intervalUs / 1000) : 0;
}
