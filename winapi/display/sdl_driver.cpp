// sdl_driver.cpp - the SDL back end's table of operations (driver.h).
#include "winapi/display/sdl_driver.h"

#include "winapi/display/driver.h"

const DisplayDriver kSdlDriver = {
    "x11",         SdlReachable,    SdlStart,         SdlShutdown,    SdlScreenSize, SdlOpenWindow, SdlCloseWindow,
    SdlShowWindow, SdlWindowShown,  SdlPointer,       SdlWindowImage, SdlPresent,    SdlPump,       SdlBeginWait,
    SdlEndWait,    SdlCreateCursor, SdlDestroyCursor, SdlSetCursor,   SdlReset,
};
