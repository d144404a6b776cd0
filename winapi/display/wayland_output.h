// wayland_output.h - the first Wayland output's mode as it changes (SDL 2.26 keeps the first).
#pragma once

void WatchOutputChanges();
int OutputWatchFd();  // -1 when there is none
// Takes what the output said since, without waiting.
void PumpOutputChanges();
void StopWatchingOutputs();
