// descriptor_wait.h - the wait of a back end whose input comes on file descriptors (X11,
// Wayland): poll(2) on its descriptors and the layer's wake descriptor together.
//
// Error convention: none; a failed or interrupted poll wakes as the timeout would.
#pragma once

struct pollfd;

constexpr int kMaxWaitDescriptors = 3;  // a back end's own, at most

// The back end's side of the wait: `watch` puts its descriptors in `fds` (room for
// kMaxWaitDescriptors) and returns how many, or -1 where its input is in already and nothing
// must sleep; `woke` takes what the poll found, after it.
struct DescriptorWait {
    int (*watch)(pollfd* fds);
    void (*woke)(const pollfd* fds, int count);
};

// Sleeps until one of the back end's descriptors or `wakeFd` (-1: none) is readable, or
// `timeoutMs` has passed (-1: no limit; with nothing at all to wait on, no sleep).
void WaitOnDescriptors(const DescriptorWait& wait, int timeoutMs, int wakeFd);
