// events.cpp - what the X11 back end has to say: SDL's events and those of the layer's own
// X connection, as display events; and the descriptors the loop sleeps on.
#include <SDL2/SDL.h>
#include <poll.h>

#include "winapi/display/x11/image_kinds.h"
#include "winapi/display/x11/connection.h"
#include "winapi/display/descriptor_wait.h"
#include "winapi/display/events.h"
#include "winapi/display/x11/x11.h"
#include "winapi/display/x11/errors.h"
#include "winapi/display/x11/foreign.h"

namespace {

// A key in the display's numbering (display.h); kKeyUnnamed for keys without a name here.
int KeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return kKeyF1 + (key - SDLK_F1);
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

bool ForTheWindow(Uint32 windowID) { return x11.window.sdl != nullptr && windowID == SDL_GetWindowID(x11.window.sdl); }

DisplayEvent Event(DisplayEventKind kind) {
    DisplayEvent event;
    event.kind = kind;
    return event;
}

// SDL's button numbers and masks are the display's (display.h).
void TakeSdlEvent(const SDL_Event& sdl) {
    switch (sdl.type) {
        case SDL_KEYDOWN: {
            DisplayEvent event = Event(DisplayEventKind::kKeyDown);
            event.key = KeyOf(sdl.key.keysym.sym);
            event.alt = (sdl.key.keysym.mod & KMOD_ALT) != 0;
            event.repeat = sdl.key.repeat != 0;
            PushDisplayEvent(event);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (!ForTheWindow(sdl.motion.windowID) || sdl.motion.which == SDL_TOUCH_MOUSEID) break;
            DisplayEvent event = Event(DisplayEventKind::kPointerMoved);
            event.x = sdl.motion.x;
            event.y = sdl.motion.y;
            event.buttonsHeld = sdl.motion.state;
            PushDisplayEvent(event);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (!ForTheWindow(sdl.button.windowID) || sdl.button.which == SDL_TOUCH_MOUSEID) break;
            DisplayEvent event = Event(DisplayEventKind::kButton);
            event.button = sdl.button.button;
            event.pressed = sdl.button.state == SDL_PRESSED;
            event.x = sdl.button.x;
            event.y = sdl.button.y;
            event.buttonsHeld = SDL_GetMouseState(nullptr, nullptr);
            PushDisplayEvent(event);
            break;
        }
        case SDL_WINDOWEVENT: {
            if (!ForTheWindow(sdl.window.windowID)) break;
            switch (sdl.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST: {
                    DisplayEvent event = Event(DisplayEventKind::kFocus);
                    event.focused = sdl.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                    PushDisplayEvent(event);
                    break;
                }
                case SDL_WINDOWEVENT_EXPOSED:
                    PushDisplayEvent(Event(DisplayEventKind::kExposed));
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    OwnWindowResized();
                    break;
                case SDL_WINDOWEVENT_CLOSE:  // the window manager's close button or request
                    PushDisplayEvent(Event(DisplayEventKind::kCloseAsked));
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

void X11Pump() {
    if (!x11.video.started) return;
    // The connections are read only when something can have come in; SDL's queue (where the
    // layer's tests put events too) is taken every time, without pumping it again.
    if (TakePumpDue()) {
        PumpOwnConnection();
        SDL_PumpEvents();
        PumpOwnWindow();
    }
    // Another client destroyed the window (xdotool windowclose, say). SDL puts back, at times,
    // the error handler it found when it started, which was Xlib's: the layer's goes in again
    // before SDL lets go of the window.
    if (TakeOwnWindowGone()) {
        InstallXErrorHandlers();
        PushDisplayEvent(Event(DisplayEventKind::kWindowGone));
    }
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) TakeSdlEvent(event);
}

namespace {

int WatchConnections(pollfd* fds) {
    int count = 0;
    if (ConnectionFd() >= 0) fds[count++] = pollfd{ConnectionFd(), POLLIN, 0};
    if (OwnConnectionFd() >= 0) fds[count++] = pollfd{OwnConnectionFd(), POLLIN, 0};
    return count;
}

void TakeWakes(const pollfd* fds, int count) {
    short events = 0;
    for (int i = 0; i < count; ++i) {
        if (fds[i].fd == ConnectionFd()) events = fds[i].revents;
        if (fds[i].revents != 0) NotePumpDue();
    }
    if ((events & (POLLHUP | POLLERR)) != 0) ForgetConnectionFd();
}

}  // namespace

void X11Wait(int timeoutMs, int wakeFd) {
    WaitOnDescriptors(DescriptorWait{WatchConnections, TakeWakes}, timeoutMs, wakeFd);
}
