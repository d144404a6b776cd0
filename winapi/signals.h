// signals.h - SIGINT and SIGTERM as an end request: the handler (installed by
// WinapiInstallSignalHandlers) sets a flag and writes a byte that wakes the sleeping loop, and
// gives the program a second to end: past that (a display call that blocks on a stalled
// server) the process ends as the signal would have ended it.
#pragma once

// The pipe's read end, for the loop's sleep; -1 before the handlers are installed.
int SignalPipeFd();
// Whether a close signal came since the last call; reads away the bytes it wrote.
bool TakeCloseSignal();
void DrainSignalPipe();

// Whether the program, ending now, ends as the close signal that ended it does where it is not
// caught: true in another program's window (DisplayCloseSignalEnd says why).
bool EndsKilledByCloseSignal();
// Ends the process killed by that signal.
void DieOfCloseSignal();
// The program has let go of the display: what is left of its end cannot block.
void CancelEndDeadline();
