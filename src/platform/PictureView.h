#pragma once

#include <cstdint>

// How a picture shows its pixels: as they are, as their luminance, or as
// its edges drawn as dark lines on transparent.
enum class PictureView : uint32_t { Normal = 0, Grey = 1, Lines = 2 };
