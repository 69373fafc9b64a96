#pragma once

#include "platform/Picture.h"

#include <QImage>

#include <cstdint>
#include <memory>

// A grainy gradient in the format, different for each seed; in ARGB32 its
// alpha rises from left to right.
inline std::unique_ptr<CPicture> Grain(int width, int height, QImage::Format format, uint32_t seed)
{
    QImage image(width, height, QImage::Format_ARGB32);
    uint32_t noise = seed * 2654435761u + 3u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = static_cast<int>((noise >> 16) & 0x3F);
            image.setPixel(x, y,
                           qRgba((x * 3 + grain) & 0xFF, (y * 2 + grain) & 0xFF, (grain + seed * 50) & 0xFF,
                                 format == QImage::Format_ARGB32 ? (x * 255 / width) : 255));
        }
    }
    return std::make_unique<CPicture>(image.convertToFormat(format));
}
