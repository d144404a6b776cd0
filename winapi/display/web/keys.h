// keys.h - a browser's keys in the display's numbering (Windows' virtual keys), from a keyboard
// event's `key` and `code`; kept apart from the page so that its table is tested natively.
#pragma once

// The key's virtual key: named keys by `key` ("PageUp", "Escape", "F5"), letters and digits by
// the character they type, upper case, or where they type none of those (another alphabet, a
// modifier held) by the key's place (`code`: "KeyQ", "Digit7"); kKeyUnnamed for the rest.
int WebKeyOf(const char* key, const char* code);
