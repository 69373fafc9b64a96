#pragma once

#include <algorithm>
#include <cstdint>

// Blending one 32-bit ARGB pixel onto another, for drawing code that writes
// pixels itself.

// x / 255 rounded, for x up to 255 * 255.
inline uint32_t Div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Every channel of the pixel times a / 255, as Qt's raster engine rounds it.
inline uint32_t ByteMul(uint32_t pixel, uint32_t a)
{
    uint64_t t = ((static_cast<uint64_t>(pixel) | (static_cast<uint64_t>(pixel) << 24)) & 0x00FF00FF00FF00FFull) * a;
    t = ((t + ((t >> 8) & 0x00FF00FF00FF00FFull) + 0x0080008000800080ull) >> 8) & 0x00FF00FF00FF00FFull;
    return static_cast<uint32_t>(t) | static_cast<uint32_t>(t >> 24);
}

// Premultiplied source over premultiplied destination, as Qt blends.
inline uint32_t BlendPremultiplied(uint32_t source, uint32_t destination)
{
    return source + ByteMul(destination, 255 - (source >> 24));
}

// Source over destination, both straight ARGB.
inline uint32_t BlendStraight(uint32_t source, uint32_t destination)
{
    const uint32_t a = source >> 24;
    if (a == 0)
        return destination;
    const uint32_t b = destination >> 24;
    if (a == 255 || b == 0)
        return source;
    if (b == 255) {
        uint32_t result = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t s = (source >> shift) & 0xFF;
            const uint32_t d = (destination >> shift) & 0xFF;
            result |= Div255(s * a + d * (255 - a)) << shift;
        }
        return result;
    }
    // Both translucent: premultiply, blend, divide out the new alpha.
    const uint32_t below = Div255(b * (255 - a));
    const uint32_t alpha = a + below;
    uint32_t result = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (source >> shift) & 0xFF;
        const uint32_t d = (destination >> shift) & 0xFF;
        result |= std::min(255u, (s * a + d * below + alpha / 2) / alpha) << shift;
    }
    return result;
}
