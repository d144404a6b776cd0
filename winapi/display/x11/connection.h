// connection.h - SDL's X connection around the loop's sleep: the loop sleeps on its descriptor,
// and SDL reads from it when pumped, which is done only when something can have come in.
#pragma once

#include <SDL2/SDL.h>

// Takes SDL's connection from the window, or forgets it (null).
void UseConnectionOf(SDL_Window* window);
// Its descriptor, -1 when there is none (or it hung up).
int ConnectionFd();
void ForgetConnectionFd();
// A request went out (its reply may bring events along) or a wait woke for a display: the next
// pump must read. Pumping otherwise finds nothing and costs a read of each connection.
void NotePumpDue();
// Whether the next pump must read, and from then on not until NotePumpDue; always on a driver
// without a descriptor to wait on.
bool TakePumpDue();
