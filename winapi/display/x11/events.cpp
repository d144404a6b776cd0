// events.cpp - what the X11 back end has to say: SDL's events and those of the layer's own
// X connection, as display events; and the descriptors the loop sleeps on.
#include <SDL2/SDL.h>
#include <poll.h>

#include "winapi/display/descriptor_wait.h"
#include "winapi/display/events.h"
#include "winapi/display/x11/state.h"
#include "winapi/display/x11/x11.h"
#include "winapi/display/x11/sdl_events.h"

namespace {

// SDL's event as the display's, for the window; a change of its size, the image's to follow.
void TakeSdlEvent(const SDL_Event& sdl) {
    const Uint32 ours = x11.window.sdl != nullptr ? SDL_GetWindowID(x11.window.sdl) : 0;
    if (ours != 0 && sdl.type == SDL_WINDOWEVENT && sdl.window.windowID == ours &&
        sdl.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        OwnWindowResized();
        return;
    }
    DisplayEvent event;
    if (DisplayEventOfSdl(sdl, ours, SDL_GetMouseState(nullptr, nullptr), event)) PushDisplayEvent(event);
}

}  // namespace

void X11Pump() {
    if (!x11.video.started) return;
    // The connections are read only when something can have come in; SDL's queue (where SDL's
    // own calls leave events too) is taken every time, without pumping it again.
    if (TakePumpDue()) {
        PumpOwnConnection();
        SDL_PumpEvents();
    }
    // Another client destroyed the window (xdotool windowclose, say). SDL puts back, at times,
    // the error handler it found when it started, which was Xlib's: the layer's goes in again
    // before SDL lets go of the window.
    if (TakeOwnWindowGone()) {
        InstallXErrorHandlers();
        DisplayEvent gone;
        gone.kind = DisplayEventKind::kWindowGone;
        PushDisplayEvent(gone);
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
