#pragma once

#include <cstdint>

// How a channel times alpha / 255 is made whole.
enum class PremultiplyRounding {
    // To the nearest, as Qt's raster engine rounds.
    Nearest,
    // Down, as the overlay's pixels have always been made.
    Down,
};

// Turns straight ARGB pixels into premultiplied ones in place: every
// channel but alpha times alpha / 255.
void PremultiplyRow(uint32_t* pixels, int count, PremultiplyRounding rounding);
