// driver.cpp - the X11 back end's table of operations (driver.h).
#include "winapi/display/x11/x11.h"

#include "winapi/display/driver.h"

// Fills DisplayDriver by position alone, so the entries must keep that struct's order:
// SdlShowCover and SdlCloseCover both take an int and return nothing, and swapping them would
// still compile.
const DisplayDriver kSdlDriver = {
    "x11",         SdlReachable,    SdlStart,         SdlShutdown,    SdlScreenSize, SdlMonitors,
    SdlOpenWindow, SdlCloseWindow,  SdlShowWindow,    SdlWindowShown, SdlPointer,    SdlOpenCover,
    SdlShowCover,  SdlCloseCover,   SdlWindowImage,   SdlPresent,     SdlPump,       SdlBeginWait,
    SdlEndWait,    SdlCreateCursor, SdlDestroyCursor, SdlSetCursor,   SdlReset,
};
