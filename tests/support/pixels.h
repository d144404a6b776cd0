// pixels.h - what the tests say again and again about 24-bit frames: how long a row is, a pixel
// as a 32-bit window image holds it, a screen pixel read out of a bottom-up buffer, and how many
// lines a message has.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// Bytes in a row of a 24-bit DIB `width` pixels wide: whole 4-byte words.
inline size_t DibRowLength(int width) { return (static_cast<size_t>(width) * 3 + 3) / 4 * 4; }

// A blue-green-red pixel as 0x00RRGGBB.
inline uint32_t XrgbOf(const uint8_t* bgr) { return uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0]; }

// Pixel (x, y) from the screen's top-left, out of a bottom-up buffer of `height` rows.
inline uint32_t ScreenXrgb(const uint8_t* bottomUp, size_t rowLength, int height, int x, int y) {
    return XrgbOf(bottomUp + static_cast<size_t>(height - 1 - y) * rowLength + 3 * static_cast<size_t>(x));
}

inline int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }
