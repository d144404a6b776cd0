// sdl_events.cpp - see sdl_events.h.
#include "winapi/display/x11/sdl_events.h"

namespace {

// Turns one SDL event into at most one display event and keeps no state: the window id and held
// buttons come from the caller. DisplayEventOfSdl chooses by SDL's type, and X11KeyOf numbers the
// keys. Each answer starts from a new DisplayEvent, so nothing of the caller's earlier event stays
// in it.
DisplayEvent Event(DisplayEventKind kind) {
    DisplayEvent event;
    event.kind = kind;
    return event;
}

}  // namespace

int X11KeyOf(SDL_Keycode key) {
    // SDL's letter keycodes are the lower-case characters, the display's the capitals: SDLK_c is 2
    // past SDLK_a and gives 'A' + 2, 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return kKeyF1 + (key - SDLK_F1);
    // SDL's codes for F13 to F24 do not follow on from F12, so they need a range of their own:
    // SDLK_F14 gives kKeyF1 + 12 + 1.
    if (key >= SDLK_F13 && key <= SDLK_F24) return kKeyF1 + 12 + (key - SDLK_F13);
    switch (key) {
        case SDLK_PAUSE:
            return kKeyPause;
        case SDLK_ESCAPE:
            return kKeyEscape;
        case SDLK_PAGEUP:
            return kKeyPageUp;
        case SDLK_PAGEDOWN:
            return kKeyPageDown;
        case SDLK_BACKSPACE:
            return kKeyBack;
        case SDLK_TAB:
            return kKeyTab;
        case SDLK_RETURN:
            return kKeyReturn;
        case SDLK_SPACE:
            return kKeySpace;
        case SDLK_END:
            return kKeyEnd;
        case SDLK_HOME:
            return kKeyHome;
        case SDLK_LEFT:
            return kKeyLeft;
        case SDLK_UP:
            return kKeyUp;
        case SDLK_RIGHT:
            return kKeyRight;
        case SDLK_DOWN:
            return kKeyDown;
        case SDLK_INSERT:
            return kKeyInsert;
        case SDLK_DELETE:
            return kKeyDelete;
        case SDLK_CAPSLOCK:
            return kKeyCapsLock;
        // Left and right modifiers become one key; the caller cannot tell which side was pressed.
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return kKeyShift;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return kKeyControl;
        case SDLK_LALT:
        case SDLK_RALT:
            return kKeyAlt;
        default:
            return kKeyUnnamed;
    }
}

bool DisplayEventOfSdl(const SDL_Event& sdl, uint32_t windowId, uint32_t buttonsHeld, DisplayEvent& event) {
    // SDL gives id 0 to events that belong to no window. Without the first test they would match
    // while none is open.
    const auto ours = [windowId](Uint32 id) { return windowId != 0 && id == windowId; };
    switch (sdl.type) {
        case SDL_KEYDOWN: {
            event = Event(DisplayEventKind::kKeyDown);
            event.key = X11KeyOf(sdl.key.keysym.sym);
            event.alt = (sdl.key.keysym.mod & KMOD_ALT) != 0;
            event.repeat = sdl.key.repeat != 0;
            return true;
        }
        case SDL_MOUSEMOTION: {
            // SDL also reports touches as mouse events, marked by this id.
            if (!ours(sdl.motion.windowID) || sdl.motion.which == SDL_TOUCH_MOUSEID) break;
            event = Event(DisplayEventKind::kPointerMoved);
            event.x = sdl.motion.x;
            event.y = sdl.motion.y;
            // A motion event carries its own button mask; a button event has none, so that case
            // takes the caller's.
            event.buttonsHeld = sdl.motion.state;
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (!ours(sdl.button.windowID) || sdl.button.which == SDL_TOUCH_MOUSEID) break;
            event = Event(DisplayEventKind::kButton);
            event.button = sdl.button.button;
            event.pressed = sdl.button.state == SDL_PRESSED;
            event.x = sdl.button.x;
            event.y = sdl.button.y;
            event.buttonsHeld = buttonsHeld;
            return true;
        }
        case SDL_WINDOWEVENT: {
            if (!ours(sdl.window.windowID)) break;
            switch (sdl.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST: {
                    event = Event(DisplayEventKind::kFocus);
                    event.focused = sdl.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                    return true;
                }
                case SDL_WINDOWEVENT_EXPOSED:
                    event = Event(DisplayEventKind::kExposed);
                    return true;
                case SDL_WINDOWEVENT_CLOSE:  // the window manager's close button or request
                    event = Event(DisplayEventKind::kCloseAsked);
                    return true;
                default:
                    break;
            }
            // Window events not named above, a change of size among them, end here and return
            // false.
            break;
        }
        default:
            break;
    }
    // On false `event` is as the caller passed it, since each case that writes it returns true.
    return false;
}
