// events.cpp - the display's event queue (events.h).
#include "winapi/display/events.h"

#include "winapi/display/display_state.h"

// A ring of fixed size in the shared display state: a push writes behind the newest entry and
// DisplayNextEvent takes the oldest, both wrapping at the capacity.
void PushDisplayEvent(const DisplayEvent& event) {
    EventQueue& queue = display.events;
    // Dropping the new event keeps what is already queued intact and in order.
    if (queue.count == EventQueue::kCapacity) return;
    // With head 250 and count 10 the slot is 260 % 256 = 4.
    queue.items[(queue.head + queue.count) % EventQueue::kCapacity] = event;
    ++queue.count;
}

void PushSizeEvent(DisplayEventKind kind, int width, int height) {
    DisplayEvent event;
    event.kind = kind;
    event.width = width;
    event.height = height;
    PushDisplayEvent(event);
}

bool DisplayNextEvent(DisplayEvent& event) {
    EventQueue& queue = display.events;
    if (queue.count == 0) return false;
    event = queue.items[queue.head];
    queue.head = (queue.head + 1) % EventQueue::kCapacity;
    --queue.count;
    return true;
}

void ClearDisplayEvents() { display.events.head = display.events.count = 0; }

bool DisplayEventsQueued() { return display.events.count > 0; }
