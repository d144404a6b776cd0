// input.cpp - the display's events as Win32 messages.
//
// Key presses become WM_KEYDOWN (WM_SYSKEYDOWN with Alt, and for F10) with Win32's virtual-key
// codes; the pointer's moves become WM_MOUSEMOVE and its buttons WM_xBUTTONDOWN and WM_xBUTTONUP,
// in client coordinates with the MK_ flags of the buttons held; the window's keyboard focus
// coming and going becomes WM_ACTIVATEAPP (TRUE, then FALSE when it goes to another program's
// window: the layer's covers never take the keyboard); the window manager's close becomes WM_CLOSE, and
// so do SIGINT and SIGTERM (signals.h); a resize is WM_SIZE, a change of the screen
// WM_DISPLAYCHANGE. An expose shows the window image again. Differs from Win32: no key-up,
// character or wheel messages (the host reads none), and keys without a name arrive as VK 0xFF,
// Win32's code for a key with no virtual-key mapping.
#include "winapi/input.h"

#include "winapi/display/display.h"
#include "winapi/layer_state.h"
#include "winapi/paint.h"
#include "winapi/queue.h"
#include "winapi/signals.h"

namespace {

// The display numbers keys as Win32 does.
static_assert(kKeyPause == VK_PAUSE && kKeyEscape == VK_ESCAPE && kKeyPageUp == VK_PRIOR && kKeyPageDown == VK_NEXT &&
                  kKeyF1 == VK_F1 && kKeyF10 == VK_F10 && kKeyAlt == VK_MENU && kKeyDelete == VK_DELETE,
              "the display's key numbers are Win32's virtual-key codes");

// A key press as Win32 reports it: WM_SYSKEYDOWN while Alt is held (and for F10), WM_KEYDOWN
// otherwise; lParam carries a repeat count of 1, bit 29 for Alt and bit 30 for auto-repeat.
void TranslateKey(const DisplayEvent& key) {
    const WPARAM code = static_cast<WPARAM>(key.key);
    const bool alt = key.alt || code == VK_MENU;
    LPARAM lParam = 1;
    if (alt) lParam |= LPARAM(1) << 29;
    if (key.repeat) lParam |= LPARAM(1) << 30;
    QueueInput(alt || code == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN, code, lParam);
}

// The buttons held, as the MK_ flags of a mouse message's wParam.
WPARAM ButtonFlags(uint32_t held) {
    WPARAM flags = 0;
    if ((held & (1u << (kButtonLeft - 1))) != 0) flags |= MK_LBUTTON;
    if ((held & (1u << (kButtonRight - 1))) != 0) flags |= MK_RBUTTON;
    if ((held & (1u << (kButtonMiddle - 1))) != 0) flags |= MK_MBUTTON;
    if ((held & (1u << (kButtonX1 - 1))) != 0) flags |= MK_XBUTTON1;
    if ((held & (1u << (kButtonX2 - 1))) != 0) flags |= MK_XBUTTON2;
    return flags;
}

// Client coordinates, as Win32 packs them: x in the low word, y in the high one, each signed.
LPARAM PointParam(int x, int y) {
    return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16 | static_cast<uint16_t>(x));
}

LPARAM SizeParam(int width, int height) { return static_cast<LPARAM>((height & 0xFFFF) << 16 | (width & 0xFFFF)); }

void TranslateButton(const DisplayEvent& button) {
    UINT message = 0;
    WPARAM which = 0;
    switch (button.button) {
        case kButtonLeft:
            message = button.pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case kButtonRight:
            message = button.pressed ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        case kButtonMiddle:
            message = button.pressed ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        case kButtonX1:
            message = button.pressed ? WM_XBUTTONDOWN : WM_XBUTTONUP;
            which = XBUTTON1;
            break;
        case kButtonX2:
            message = button.pressed ? WM_XBUTTONDOWN : WM_XBUTTONUP;
            which = XBUTTON2;
            break;
        default:
            return;
    }
    QueueInput(message, ButtonFlags(button.buttonsHeld) | which << 16, PointParam(button.x, button.y));
}

// Win32 tells a program when it becomes the active one and when another program's window takes
// over; a window that never was active is not told that it lost activation.
void Activate(bool active) {
    if (active == layer.window.active) return;
    layer.window.active = active;
    QueueInput(WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// The window image persists, as a composited desktop keeps it: an expose shows it again rather
// than asking the program to paint a new frame. Not the expose that showing the window brought,
// once a whole picture has followed the showing: the screen has that picture already, and
// sending it twice costs the start a frame.
void Expose() {
    WinapiWindow& window = layer.window;
    if (window.showExposePending) {
        window.showExposePending = false;
        if (window.wholeShownSinceShow) return;
    }
    PresentWholeWindow();
}

// The window has a new size (its image is new): it is painted whole again, and told as Win32
// tells it.
void Resize(int width, int height) {
    WinapiWindow& window = layer.window;
    const bool changed = width != window.width || height != window.height;
    window.width = width;
    window.height = height;
    InvalidateRect(&window, nullptr, TRUE);
    if (changed) SendMessageA(&window, WM_SIZE, 0, SizeParam(width, height));
}

void Translate(const DisplayEvent& event) {
    WinapiWindow& window = layer.window;
    if (!window.alive) return;
    switch (event.kind) {
        case DisplayEventKind::kKeyDown:
            TranslateKey(event);
            break;
        case DisplayEventKind::kPointerMoved:
            QueueInput(WM_MOUSEMOVE, ButtonFlags(event.buttonsHeld), PointParam(event.x, event.y));
            break;
        case DisplayEventKind::kButton:
            TranslateButton(event);
            break;
        case DisplayEventKind::kFocus:
            Activate(event.focused);
            break;
        case DisplayEventKind::kExposed:
            Expose();
            break;
        case DisplayEventKind::kResized:
            Resize(event.width, event.height);
            break;
        case DisplayEventKind::kCloseAsked:
            QueueInput(WM_CLOSE, 0, 0);
            break;
        case DisplayEventKind::kScreenChanged:
            // Another program's window follows its own size, not the screen's.
            if (!window.foreign) QueueInput(WM_DISPLAYCHANGE, 24, SizeParam(event.width, event.height));
            break;
        case DisplayEventKind::kWindowGone:
            // Another client destroyed the window, or the one drawn into: the program ends as it
            // does when its window is closed, as a Win32 child ends with its parent.
            DestroyWindow(&window);
            break;
    }
}

}  // namespace

void PumpInput() {
    // A close signal is an end request for the program, not for one window: it outlasts the
    // window it came to (one that goes for a restart at a new size, or none for the moment) and
    // closes the next one, so that exactly one SIGTERM always ends the program.
    if (TakeCloseSignal()) layer.signals.endRequested = true;
    if (layer.signals.endRequested && layer.window.alive && !layer.window.closeSent) {
        layer.window.closeSent = true;
        QueueInput(WM_CLOSE, 0, 0);
    }
    DisplayPump();
    DisplayEvent event;
    while (DisplayNextEvent(event)) Translate(event);
}
