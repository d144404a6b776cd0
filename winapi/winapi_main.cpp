// winapi_main.cpp - the process entry point on Linux: hands control to the program's WinMain,
// as the Windows loader would, and releases SDL afterwards.
#include "winapi/winapi_sdl.h"

int main(int, char**) {
    WinapiInstallSignalHandlers();
    char commandLine[] = "";  // the program reads no arguments
    const int status = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    WinapiShutdown();
    return status;
}
