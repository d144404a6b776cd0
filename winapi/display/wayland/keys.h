// keys.h - the Wayland back end's keys: a keysym, as xkbcommon gives it for a key's first
// level in the layout in use, in the display's numbering (display_events.h).
#pragma once

#include <cstdint>

// kKeyUnnamed for keys without a name here.
int WaylandKeyOf(uint32_t keysym);
