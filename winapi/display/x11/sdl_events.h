// sdl_events.h - SDL's events as the display's (display_events.h), kept apart from the back end's
// state so that the tables of keys and of the pointer's cases are tested without a display.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "winapi/display/display_events.h"

// A key in the display's numbering: Windows' virtual keys; kKeyUnnamed for keys without a name
// there.
int X11KeyOf(SDL_Keycode key);

// The display's event for SDL's, for the window `windowId` (0: none open yet) with the pointer
// buttons `buttonsHeld` (SDL's masks, which are the display's); false for what is not the
// display's to say: other windows' events, touches, and what the back end itself takes (the
// window's change of size). Keys are the keyboard's, whichever window has it.
bool DisplayEventOfSdl(const SDL_Event& sdl, uint32_t windowId, uint32_t buttonsHeld, DisplayEvent& event);
