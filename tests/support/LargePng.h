#pragma once

#include <cstdint>
#include <filesystem>

// Huge pictures for the tests of pictures too large to hold whole, written
// row by row so that making one costs little memory and time: opaque
// squares of kLargePngSquare pixels, each of one colour, so that every
// level down to the squares' size holds the same colours.
inline constexpr int kLargePngSquare = 256;

// The colour (0xFFRRGGBB) of the pixel at x, y.
uint32_t LargePngPixel(int x, int y);

// Writes the PNG; false when it could not be written.
bool WriteLargePng(const std::filesystem::path& path, int width, int height);
