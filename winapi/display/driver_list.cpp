// driver_list.cpp - the back ends this build has, in the order they are tried (driver.h): in a
// browser the page's canvas; elsewhere Wayland first, where a desktop offers both (X11 there is
// a compatibility server that enlarges the picture on scaled outputs), then X11.
#include "winapi/display/driver.h"

namespace {

#if defined(__EMSCRIPTEN__)
const DisplayDriver* const kDriversInOrder[] = {&kWebDriver};
#else
const DisplayDriver* const kDriversInOrder[] = {&kWaylandDriver, &kX11Driver};
#endif

}  // namespace

std::span<const DisplayDriver* const> DisplayDrivers() { return kDriversInOrder; }
