// winapi_main.cpp - the process entry point on Linux and in a page: does what the Windows loader
// does for a GUI program, handing its arguments to WinMain as one command line, and releases the
// display afterwards.
//
// Every argument, Linux's screensaver options included, is read by the program itself
// (host/run_command.h); the line is joined by Windows' quoting rules, so that it splits back
// into exactly these arguments.
#include <string>
#include <vector>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "host/run_command.h"
#include "winapi/signals.h"
#include "winapi/winapi_layer.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    std::string commandLine = JoinCommandLine(arguments);
    WinapiInstallSignalHandlers();
    const int status = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
    const bool killed = status == 0 && EndsKilledByCloseSignal();
    WinapiShutdown();
    if (killed) DieOfCloseSignal();
    CancelEndDeadline();
#if defined(__EMSCRIPTEN__)
    // In a page main ends long after the module started it, between the browser's turns: the
    // status is handed on to the page (its onExit) here, rather than to a caller that is gone.
    emscripten_force_exit(status);
#endif
    return status;
}
