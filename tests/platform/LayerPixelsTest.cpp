// Layer pixels copied, laid over and premultiplied by our own rows must be
// what Qt's painter makes of them, and only inside the region.
#include "platform/LayerPixels.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstdint>
#include <random>

namespace {

// Premultiplied pixels of every kind: transparent, opaque and in between,
// in runs long and short.
QImage Layer(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Blocks 5 wide and 3 high share a base kind, which a random 0 to 2 then shifts. At
            // (0, 0) the kind is 0, 1 or 2: transparent, opaque or of random alpha.
            const int kind = static_cast<int>((x / 5 + y / 3 + random() % 3) % 4);
            const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
            const uint32_t colour = random();
            // Premultiplying keeps each colour channel at or below its alpha, as the format
            // requires; at alpha 0 the pixel becomes 0.
            image.setPixel(x, y, qPremultiply((alpha << 24) | (colour & 0x00FFFFFFu)));
        }
    }
    return image;
}

QImage Opaque(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xFF000000u | (random() & 0x00FFFFFFu));
    }
    return image;
}

// The layer's origin lies above the target. A layer of 53 x 37 covers columns 7 to 59 and rows -3
// to 33, so its first three rows must be skipped.
const QPoint kAt(7, -3);
// Three rectangles, partly overlapping the layer. The last one reaches column 89 and row 44,
// beyond the 70 x 40 targets, so the functions must also stop at the image's edge.
const QRegion kRegion = QRegion(0, 0, 30, 12) + QRegion(3, 20, 61, 9) + QRegion(50, 5, 40, 40);

TEST(LayerPixelsTest, LayingOverIsQtsSourceOverInsideTheRegion)
{
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        const QImage layer = Layer(53, 37, seed);
        // One opaque and one translucent target, the latter from another seed so that it does not
        // repeat the layer's pixels.
        for (const QImage& start : {Opaque(70, 40, seed), Layer(70, 40, seed + 10)}) {
            QImage ours = start.copy();
            QImage qts = start.copy();
            BlendLayerPixels(layer, kAt, ours, kRegion);
            {
                QPainter painter(&qts);
                painter.setClipRegion(kRegion);
                painter.drawImage(kAt, layer);
            }
            // Whole images are compared, so a pixel changed outside the region fails as well.
            ASSERT_EQ(ours, qts) << seed;
        }
    }
}

TEST(LayerPixelsTest, CopyingReplacesOnlyTheRegionsPixels)
{
    const QImage layer = Layer(53, 37, 3);
    const QImage start = Opaque(70, 40, 4);
    QImage ours = start.copy();
    CopyLayerPixels(layer, kAt, ours, kRegion);
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            // Copying takes a pixel whatever its alpha, even a transparent one. Target pixel (7,
            // 0) comes from layer pixel (7 - 7, 0 + 3) = (0, 3).
            const bool copied = kRegion.contains(QPoint(x, y)) && layer.rect().contains(QPoint(x, y) - kAt);
            ASSERT_EQ(ours.pixel(x, y), copied ? layer.pixel(QPoint(x, y) - kAt) : start.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(LayerPixelsTest, PremultiplyingRoundsAsQtDoes)
{
    // The column number serves as alpha, so column 64 has alpha 64 in each row, while the colours
    // are random.
    QImage straight(256, 64, QImage::Format_ARGB32);
    std::mt19937 random(9);
    for (int y = 0; y < straight.height(); ++y) {
        for (int x = 0; x < straight.width(); ++x)
            straight.setPixel(x, y, (static_cast<uint32_t>(x) << 24) | (random() & 0x00FFFFFFu));
    }
    QImage ours = straight.copy();
    PremultiplyPixels(ours, kRegion);
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb pixel = straight.pixel(x, y);
            // Pixels outside the region must keep their straight values unchanged.
            ASSERT_EQ(ours.pixel(x, y), kRegion.contains(QPoint(x, y)) ? qPremultiply(pixel) : pixel) << x << "," << y;
        }
    }
}

} // namespace
