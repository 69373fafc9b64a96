/*
 * Derives each pixel from its position, the seed and running noise, so equal arguments give equal
 * pictures.
 */
#include "BenchPictures.h"

QImage MakeGrainyPicture(int width, int height, uint32_t seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Xorshift never leaves zero; the added 1 starts seed 0 at 1.
    uint32_t noise = seed * 2654435761u + 1u;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const uint32_t grain = noise & 0x1F;
            // The sum wraps at 256: with seed 1 and no grain, 254 + 37 gives 35.
            const uint32_t r = (x * 255 / width + seed * 37 + grain) & 0xFF;
            const uint32_t g = (y * 255 / height + seed * 91 + grain) & 0xFF;
            const uint32_t b = ((x + y) * 255 / (width + height) + seed * 53) & 0xFF;
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return image;
}
