#pragma once

#include <cstdint>

// The part of a picture that its object shows, in the picture's own pixels
// (upright, before any mirroring): a width or height of 0 shows the whole
// picture.
struct CPictureCrop {
    int32_t nLeft = 0;
    int32_t nTop = 0;
    int32_t nWidth = 0;
    int32_t nHeight = 0;

    bool IsSet() const { return nWidth > 0 && nHeight > 0; }
    bool operator==(const CPictureCrop&) const = default;
};
