// input.cpp - SDL's events as Win32 input messages.
//
// Key presses become WM_KEYDOWN (WM_SYSKEYDOWN with Alt, and for F10) with Win32's virtual-key
// codes; the pointer's moves become WM_MOUSEMOVE and its buttons WM_xBUTTONDOWN and
// WM_xBUTTONUP, in client coordinates with the MK_ flags of the buttons held; the window's
// keyboard focus coming and going becomes WM_ACTIVATEAPP (TRUE, then FALSE when it goes to
// another program's window: the layer has only the one window); the window manager's close
// becomes WM_CLOSE; SIGINT and SIGTERM (see system.cpp) become WM_CLOSE as well. Differs from
// Win32: no key-up, character or wheel messages (the host reads none), and keys without a name
// below arrive as VK 0xFF, Win32's code for a key with no virtual-key mapping. A window's size
// comes from SDL in pixels, not in the compositor's points. A failed display connection ends
// the program here (display_connection.cpp), where SDL would only report a quit request.
// Depends on SDL's event queue.
#include "winapi/layer.h"

namespace {

constexpr WPARAM kUnmappedKey = 0xFF;

// The Win32 virtual-key code of an SDL key; kUnmappedKey for keys the layer does not name.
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
        default: return kUnmappedKey;
    }
}

// A key press as Win32 reports it: WM_SYSKEYDOWN while Alt is held (and for F10), WM_KEYDOWN
// otherwise; lParam carries a repeat count of 1, bit 29 for Alt and bit 30 for auto-repeat.
void TranslateKey(const SDL_KeyboardEvent& key) {
    const WPARAM code = VirtualKey(key.keysym.sym);
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || code == VK_MENU;
    LPARAM lParam = 1;
    if (alt) lParam |= LPARAM(1) << 29;
    if (key.repeat) lParam |= LPARAM(1) << 30;
    QueueInput(alt || code == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN, code, lParam);
}

bool ForOurWindow(Uint32 windowID) {
    return layer.window.alive && windowID == SDL_GetWindowID(layer.window.sdl);
}

// The buttons held, as the MK_ flags of a mouse message's wParam.
WPARAM ButtonFlags(Uint32 state) {
    WPARAM flags = 0;
    if ((state & SDL_BUTTON_LMASK) != 0) flags |= MK_LBUTTON;
    if ((state & SDL_BUTTON_RMASK) != 0) flags |= MK_RBUTTON;
    if ((state & SDL_BUTTON_MMASK) != 0) flags |= MK_MBUTTON;
    if ((state & SDL_BUTTON_X1MASK) != 0) flags |= MK_XBUTTON1;
    if ((state & SDL_BUTTON_X2MASK) != 0) flags |= MK_XBUTTON2;
    return flags;
}

// Client coordinates, as Win32 packs them: x in the low word, y in the high one, each signed.
LPARAM PointParam(int x, int y) {
    return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16 | static_cast<uint16_t>(x));
}

void TranslateMotion(const SDL_MouseMotionEvent& motion) {
    if (!ForOurWindow(motion.windowID) || motion.which == SDL_TOUCH_MOUSEID) return;
    QueueInput(WM_MOUSEMOVE, ButtonFlags(motion.state), PointParam(motion.x, motion.y));
}

void TranslateButton(const SDL_MouseButtonEvent& button) {
    if (!ForOurWindow(button.windowID) || button.which == SDL_TOUCH_MOUSEID) return;
    const bool down = button.state == SDL_PRESSED;
    UINT message = 0;
    WPARAM which = 0;
    switch (button.button) {
        case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        case SDL_BUTTON_X1: message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP; which = XBUTTON1; break;
        case SDL_BUTTON_X2: message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP; which = XBUTTON2; break;
        default: return;
    }
    QueueInput(message, ButtonFlags(SDL_GetMouseState(nullptr, nullptr)) | which << 16,
               PointParam(button.x, button.y));
}

// Win32 tells a program when it becomes the active one and when another program's window takes
// over; a window that never was active is not told that it lost activation.
void Activate(bool active) {
    if (active == layer.window.active) return;
    layer.window.active = active;
    QueueInput(WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    WinapiWindow& window = layer.window;
    if (!ForOurWindow(event.windowID)) return;
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Activate(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Activate(false);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The window image persists, as a composited desktop keeps it: show it again
            // rather than asking the program to paint a new frame. Not for the expose that
            // showing the window brought, once a whole picture has followed the showing: the
            // screen has that picture already, and sending it twice costs the start a frame.
            if (window.showExposePending) {
                window.showExposePending = false;
                if (window.wholeShownSinceShow) break;
            }
            PresentWholeWindow();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The event's size is in the compositor's points; the window image's is in pixels.
            SDL_GetWindowSizeInPixels(window.sdl, &window.width, &window.height);
            ResizeWindowImage();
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

}  // namespace

void PumpInput() {
    // A close signal is an end request for the program, not for one window: it outlasts the
    // window it came to (one that goes for a restart at a new size, or none for the moment) and
    // closes the next one, so that exactly one SIGTERM always ends the program.
    if (layer.closeSignalled) {
        layer.closeSignalled = 0;
        DrainSignalPipe();
        layer.endRequested = true;
    }
    // Another client destroyed the window (xdotool windowclose, say): the program ends as it
    // does when its window is closed. SDL puts back, at times, the error handler it found when
    // it started, which was Xlib's: the layer's goes in again before SDL lets go of the window.
    if (layer.window.alive && layer.window.xid != 0 && layer.window.xid == layer.destroyedXid) {
        InstallXErrorHandler();
        DestroyWindow(&layer.window);
        return;
    }
    if (layer.endRequested && layer.window.alive && !layer.window.closeSent) {
        layer.window.closeSent = true;
        QueueInput(WM_CLOSE, 0, 0);
    }
    if (!layer.videoStarted) return;
    PumpForeignWindow();
    PumpOutputChanges();
    SDL_PumpEvents();
    CheckDisplayConnection();  // before SDL's quit request for a lost compositor looks like input
    PumpWaylandImage();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_KEYDOWN: TranslateKey(event.key); break;
            case SDL_MOUSEMOTION: TranslateMotion(event.motion); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: TranslateButton(event.button); break;
            case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
            default: break;
        }
    }
}
