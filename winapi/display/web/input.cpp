// input.cpp - what the page says, as the browser runs its callbacks: keys, the pointer, focus and
// full screen, pushed into the display's event queue (the loop is asleep while a callback runs,
// so nothing else writes it then), each waking the loop's sleep. A click or Enter also takes the page full screen, which the browser
// allows only while it runs the callback of the user's own gesture.
#include <emscripten/html5.h>

#include "winapi/display/events.h"
#include "winapi/display/web/input.h"
#include "winapi/display/web/keys.h"
#include "winapi/display/web/page.h"
#include "winapi/display/web/state.h"

namespace {

constexpr const char* kCanvas = "#pavo";

void Record(const DisplayEvent& event) {
    PushDisplayEvent(event);
    PageWake();
}

DisplayEvent Event(DisplayEventKind kind) {
    DisplayEvent event;
    event.kind = kind;
    return event;
}

// The canvas's device pixels for a place in its CSS pixels (an event's targetX and targetY).
void ToPixels(double cssX, double cssY, int& x, int& y) {
    double cssWidth = 0, cssHeight = 0;
    PageCanvasCss(cssWidth, cssHeight);
    const WebWindow& window = web.window;
    x = cssWidth > 0 ? static_cast<int>(cssX * window.width / cssWidth) : int(cssX);
    y = cssHeight > 0 ? static_cast<int>(cssY * window.height / cssHeight) : int(cssY);
}

// The browser's buttons (0 left, 1 middle, 2 right, 3 back, 4 forward) as the display's.
int ButtonOf(unsigned short button) {
    switch (button) {
        case 0:
            return kButtonLeft;
        case 1:
            return kButtonMiddle;
        case 2:
            return kButtonRight;
        case 3:
            return kButtonX1;
        default:
            return kButtonX2;
    }
}

// The browser's held buttons (bits: 1 left, 2 right, 4 middle, 8 back, 16 forward) as the
// display's (bit button - 1).
uint32_t HeldOf(unsigned short buttons) {
    uint32_t held = 0;
    if (buttons & 1) held |= 1u << (kButtonLeft - 1);
    if (buttons & 2) held |= 1u << (kButtonRight - 1);
    if (buttons & 4) held |= 1u << (kButtonMiddle - 1);
    if (buttons & 8) held |= 1u << (kButtonX1 - 1);
    if (buttons & 16) held |= 1u << (kButtonX2 - 1);
    return held;
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* keyboard, void*) {
    DisplayEvent event = Event(DisplayEventKind::kKeyDown);
    event.key = WebKeyOf(keyboard->key, keyboard->code);
    event.alt = keyboard->altKey != 0;
    event.repeat = keyboard->repeat != 0;
    Record(event);
    if (event.key == kKeyReturn && !keyboard->repeat && !web.window.saver) PageRequestFullscreen();
    // The program's own keys go no further (Page Up and Down would scroll the page, and Space);
    // the browser keeps the rest, its shortcuts among them.
    return IsProgramKey(event.key) || event.key == kKeySpace;
}

// The pointer's place and buttons as a mouse event leaves them.
void TakePointer(const EmscriptenMouseEvent& mouse) {
    WebInput& input = web.input;
    ToPixels(double(mouse.targetX), double(mouse.targetY), input.pointerX, input.pointerY);
    input.pointerKnown = true;
    input.buttonsHeld = HeldOf(mouse.buttons);
}

EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* mouse, void*) {
    TakePointer(*mouse);
    const WebInput& input = web.input;
    DisplayEvent event = Event(DisplayEventKind::kPointerMoved);
    event.x = input.pointerX;
    event.y = input.pointerY;
    event.buttonsHeld = input.buttonsHeld;
    Record(event);
    return EM_FALSE;
}

EM_BOOL OnButton(int type, const EmscriptenMouseEvent* mouse, void*) {
    TakePointer(*mouse);
    const WebInput& input = web.input;
    DisplayEvent event = Event(DisplayEventKind::kButton);
    event.button = ButtonOf(mouse->button);
    event.pressed = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    event.x = input.pointerX;
    event.y = input.pointerY;
    event.buttonsHeld = input.buttonsHeld;
    Record(event);
    if (event.pressed && event.button == kButtonLeft && !web.window.saver) PageRequestFullscreen();
    return EM_FALSE;
}

// A touch that starts or moves is the user's, as a button or a move is (a swipe makes no mouse
// events of its own): a press of the left button at its place.
EM_BOOL OnTouch(int, const EmscriptenTouchEvent* touch, void*) {
    if (touch->numTouches < 1) return EM_FALSE;
    const EmscriptenTouchPoint& point = touch->touches[0];
    DisplayEvent event = Event(DisplayEventKind::kButton);
    event.button = kButtonLeft;
    event.pressed = true;
    ToPixels(double(point.targetX), double(point.targetY), event.x, event.y);
    event.buttonsHeld = 1u << (kButtonLeft - 1);
    Record(event);
    return EM_FALSE;  // the browser still makes its mouse events of a tap: a tap still goes full screen
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void*) {
    DisplayEvent event = Event(DisplayEventKind::kFocus);
    event.focused = type == EMSCRIPTEN_EVENT_FOCUS;
    Record(event);
    return EM_FALSE;
}

// Leaving full screen is the user's Esc where the browser takes the key for itself.
EM_BOOL OnFullscreenChange(int, const EmscriptenFullscreenChangeEvent* change, void*) {
    WebInput& input = web.input;
    const bool left = input.fullscreen && !change->isFullscreen;
    input.fullscreen = change->isFullscreen != 0;
    if (left && web.window.open) {
        DisplayEvent event = Event(DisplayEventKind::kKeyDown);
        event.key = kKeyEscape;
        Record(event);
    }
    return EM_FALSE;
}

// A tab behind another, or a minimised browser: nobody sees the canvas. Seen again, the loop
// wakes to paint it.
EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* change, void*) {
    web.input.hidden = change->hidden != 0;
    // A tab put behind another has lost the keyboard too, whether or not the window was told.
    if (web.input.hidden) {
        DisplayEvent event = Event(DisplayEventKind::kFocus);
        event.focused = false;
        PushDisplayEvent(event);
    }
    PageWake();
    return EM_FALSE;
}

}  // namespace

namespace {

// Every callback registered, or (`on` false) taken away again: one list for both.
void Listen(bool on) {
    const auto either = [on](auto callback) { return on ? callback : nullptr; };
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, either(OnKeyDown));
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, either(OnMouseMove));
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, either(OnButton));
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_TRUE, either(OnButton));
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, either(OnFocus));
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, either(OnFocus));
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE,
                                             either(OnFullscreenChange));
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, either(OnVisibilityChange));
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, either(OnTouch));
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, either(OnTouch));
}

}  // namespace

void ListenToThePage() {
    EmscriptenVisibilityChangeEvent now = {};
    if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS) web.input.hidden = now.hidden != 0;
    Listen(true);
}

void StopListening() { Listen(false); }
