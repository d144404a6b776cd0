// connection.h - SDL's display connection around the loop's sleep, and the checks SDL 2.26's
// Wayland driver needs before and while it runs.
//
// On X11 the loop sleeps on the connection's descriptor and SDL reads from it when pumped. The
// Wayland client library asks more of a program that sleeps on its descriptor than Xlib
// does: events a library call (a roundtrip, for one) has already read sit in the queue where
// poll cannot see them, so a read must be prepared before the sleep, and either done or given up
// after it. A lost compositor shows only as the connection's error, which SDL turns into a quit
// request; it is checked here instead, and ends the process with one line, as on X11.
#pragma once

#include <SDL2/SDL.h>

// Whether the Wayland display the environment names offers a seat, without which SDL 2.26's
// Wayland driver cannot start (it crashes); true when there is no such display to ask.
bool WaylandOffersSeat();
// Takes SDL's connection from the window, or forgets it (null).
void UseConnectionOf(SDL_Window* window);
// Its descriptor, -1 when there is none (or it hung up).
int ConnectionFd();
void ForgetConnectionFd();
// Readies the connection for a sleep on its descriptor; false when events came in already and
// the loop must take them before it may sleep.
bool BeginConnectionWait();
// Ends that sleep: reads what arrived when `readable`, or gives up the turn to read.
void EndConnectionWait(bool readable);
// A request went out (its reply may bring events along) or a wait woke for a display: the next
// pump must read. Pumping otherwise finds nothing and costs a read of each connection.
void NotePumpDue();
// Whether the next pump must read, and from then on not until NotePumpDue; always on a driver
// without a descriptor to wait on, and on Wayland.
bool TakePumpDue();
// Ends the process with one line when the connection has failed.
void CheckWaylandConnection();
