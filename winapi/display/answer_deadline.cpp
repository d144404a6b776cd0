// answer_deadline.cpp - the display's start under a deadline (answer_deadline.h).
//
// The deadline is SIGALRM; its handler and the close signals' end the process with what is
// safe in a handler alone: write(2) of a line made beforehand, and _exit or the signal's own
// default. The line goes to a copy of standard error taken at the start, since the display
// libraries' own output is caught meanwhile (display_errors.h).
#include "winapi/display/answer_deadline.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "winapi/display/display_errors.h"

namespace {

struct DeadlineState {
    int standardError = -1;
    char line[600] = {};
    size_t lineLength = 0;
    volatile sig_atomic_t dieOfSignal = 0;
    struct sigaction before[3] = {};
};

DeadlineState deadline;

constexpr int kSignals[3] = {SIGALRM, SIGTERM, SIGINT};

void OnDeadline(int) {
    (void)!write(deadline.standardError, deadline.line, deadline.lineLength);
    _exit(1);
}

void OnCloseSignal(int signal) {
    if (!deadline.dieOfSignal) _exit(0);
    std::signal(signal, SIG_DFL);
    raise(signal);
    _exit(128 + signal);  // only if the signal was blocked
}

}  // namespace

AnswerDeadline::AnswerDeadline(const std::string& display, CloseSignalEnd end) {
    deadline.standardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int length =
        std::snprintf(deadline.line, sizeof deadline.line, "%s: %s did not answer within %d seconds\n",
                      program_invocation_short_name, EscapeControls(display).c_str(), kDisplayAnswerSeconds);
    deadline.lineLength = length < 0 ? 0 : std::strlen(deadline.line);
    if (deadline.lineLength > 0 && deadline.line[deadline.lineLength - 1] != '\n') {
        deadline.line[deadline.lineLength - 1] = '\n';  // cut short: still one whole line
    }
    deadline.dieOfSignal = end == CloseSignalEnd::kDieOfSignal ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        struct sigaction action = {};
        action.sa_handler = kSignals[i] == SIGALRM ? OnDeadline : OnCloseSignal;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, &deadline.before[i]);
    }
    alarm(kDisplayAnswerSeconds);
}

AnswerDeadline::~AnswerDeadline() {
    alarm(0);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &deadline.before[i], nullptr);
    if (deadline.standardError >= 0) close(deadline.standardError);
    deadline.standardError = -1;
}
