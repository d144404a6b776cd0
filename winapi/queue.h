// queue.h - the message queues and the timers: what GetMessageA hands out, and when.
//
// Two queues: posted messages and input. Both have a fixed size, and a message that does not
// fit is dropped, as a full Win32 queue drops input. Timers keep to the millisecond and have no
// callbacks; a timer that missed periods has one WM_TIMER pending, not one per period.
#pragma once

#include <cstdint>

#include "winapi/layer_state.h"

// Microseconds on the steady clock.
uint64_t NowUs();
// A message stamped now.
MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam = 0);
// Queues an input message for the window; dropped when there is no window or no room.
void QueueInput(UINT message, WPARAM wParam, LPARAM lParam);
bool TakeMessage(MessageQueue& queue, MSG* msg);
void ClearQueue(MessageQueue& queue);
// Marks every expired timer as having one tick pending and returns the first with one, or null.
Timer* DueTimer(uint64_t now);
// Milliseconds until the earliest timer is due; -1 without timers.
int MillisecondsToNextTimer(uint64_t now);
// A window's timers die with it.
void KillWindowTimers(HWND hwnd);
