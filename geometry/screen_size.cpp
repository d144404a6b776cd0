// screen_size.cpp - the one screen size of the run; see screen_size.h.
#include "geometry/screen_size.h"

ScreenSize screenSize;
