// answer_deadline.h - the time a display has to answer as its connection starts.
//
// A display that accepts the connection and never answers (a compositor that hangs, a socket
// of another program's) would hold pavo in its library's first round trip, where the loop's
// signal handling cannot reach it. While a connection starts a deadline runs, then: when it
// passes, the process ends with one line naming the display that did not answer, status 1. A
// SIGTERM or SIGINT in that time ends the process at once, as it would end the program later.
//
// Error convention: none of these fail; the deadline's end is the process's.
#pragma once

#include <string>

#include "winapi/display/display.h"

constexpr int kDisplayAnswerSeconds = 5;

// Runs the deadline while it lives, for `display` as the line names it ("the X display ':1'").
struct AnswerDeadline {
    AnswerDeadline(const std::string& display, CloseSignalEnd end);
    ~AnswerDeadline();
    AnswerDeadline(const AnswerDeadline&) = delete;
    AnswerDeadline& operator=(const AnswerDeadline&) = delete;
};
