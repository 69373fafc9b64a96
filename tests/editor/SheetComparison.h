#pragma once

#include "platform/Surface.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// Comparing a sheet that the render cache drew with a plain full redraw.

// The cache lays the pictures above a dragged one over it in one go, and
// the pictures' spans start where a redrawn part begins: anti-aliased,
// translucent and filtered pixels may round differently.
inline constexpr int kTolerance = 3;

inline int Channel(uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xFF);
}

// How far a sheet is from the plain redraw. A pixel fits when each channel
// is within kTolerance of the plain one, or within the range of the plain
// pixel and its eight neighbours (a sampling position a fraction of a pixel
// off, where a picture's spans are cut by what is redrawn).
struct CDeviation {
    int misfits = 0;
    int beyondTolerance = 0;
};

inline CDeviation Compare(const CSurface& sheet, const CSurface& plain)
{
    CDeviation deviation;
    for (int y = 0; y < plain.GetHeight(); ++y) {
        for (int x = 0; x < plain.GetWidth(); ++x) {
            const uint32_t is = sheet.GetPixel(x, y);
            const uint32_t should = plain.GetPixel(x, y);
            bool beyond = false;
            bool fits = true;
            for (int shift = 0; shift < 32; shift += 8) {
                if (std::abs(Channel(is, shift) - Channel(should, shift)) <= kTolerance)
                    continue;
                beyond = true;
                int low = 255;
                int high = 0;
                for (int v = std::max(0, y - 1); v <= std::min(plain.GetHeight() - 1, y + 1); ++v) {
                    for (int u = std::max(0, x - 1); u <= std::min(plain.GetWidth() - 1, x + 1); ++u) {
                        low = std::min(low, Channel(plain.GetPixel(u, v), shift));
                        high = std::max(high, Channel(plain.GetPixel(u, v), shift));
                    }
                }
                fits = fits && Channel(is, shift) >= low - 2 && Channel(is, shift) <= high + 2;
            }
            deviation.beyondTolerance += beyond;
            deviation.misfits += !fits;
        }
    }
    return deviation;
}

// What a sheet may deviate from the plain redraw at most.
inline bool Acceptable(const CDeviation& deviation)
{
    return deviation.misfits == 0 && deviation.beyondTolerance <= 16;
}
