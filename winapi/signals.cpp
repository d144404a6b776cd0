// signals.cpp - close signals (signals.h).
#include "winapi/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "winapi/display/display.h"
#include "winapi/layer_state.h"
#include "winapi/winapi_layer.h"

namespace {

// The time the program has to end once a close signal came. The loop ends it well within that,
// unless a display call blocks where no handler of the loop's reaches it (SDL waiting in XSync
// on an X server that has stopped answering): the deadline then ends the process itself, as the
// signal would have ended it.
constexpr unsigned kEndSeconds = 1;

void OnEndOverdue(int) {
    if (DisplayCloseSignalEnd() == CloseSignalEnd::kDieOfSignal) {
        const int signal = layer.signals.lastSignal;
        std::signal(signal, SIG_DFL);
        raise(signal);
    }
    _exit(0);
}

void OnCloseSignal(int signal) {
    layer.signals.closeSignalled = 1;
    layer.signals.lastSignal = signal;
    const int saved = errno;
    const char byte = 1;
    if (layer.signals.pipe[1] >= 0) (void)!write(layer.signals.pipe[1], &byte, 1);
    // The first signal's deadline holds: a stream of them must not put the end off.
    if (!layer.signals.endDeadlineArmed) {
        layer.signals.endDeadlineArmed = 1;
        alarm(kEndSeconds);
    }
    errno = saved;
}

}  // namespace

int SignalPipeFd() { return layer.signals.pipe[0]; }

void DrainSignalPipe() {
    char bytes[64];
    // The read end is non-blocking, so an empty pipe ends the loop instead of hanging it.
    while (layer.signals.pipe[0] >= 0 && read(layer.signals.pipe[0], bytes, sizeof bytes) > 0) {
    }
}

bool TakeCloseSignal() {
    if (!layer.signals.closeSignalled) return false;
    // Cleared before draining: a signal landing during the drain sets the flag again and the next
    // call reports it.
    layer.signals.closeSignalled = 0;
    DrainSignalPipe();
    return true;
}

bool EndsKilledByCloseSignal() {
    return layer.signals.endRequested && DisplayCloseSignalEnd() == CloseSignalEnd::kDieOfSignal;
}

void CancelEndDeadline() { alarm(0); }

void DieOfCloseSignal() {
    const int signal = layer.signals.lastSignal;
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void WinapiInstallSignalHandlers() {
#if !defined(__EMSCRIPTEN__)  // a page gets no signals, and is built with no file system for a pipe
    int* pipeFds = layer.signals.pipe;
    if (pipeFds[0] < 0 && pipe(pipeFds) == 0) {
        for (int i = 0; i < 2; ++i) {
            fcntl(pipeFds[i], F_SETFL, fcntl(pipeFds[i], F_GETFL) | O_NONBLOCK);
            fcntl(pipeFds[i], F_SETFD, FD_CLOEXEC);
        }
    }
#endif
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction overdue = {};
    overdue.sa_handler = OnEndOverdue;
    sigemptyset(&overdue.sa_mask);
    sigaction(SIGALRM, &overdue, nullptr);
}
